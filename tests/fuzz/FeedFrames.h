#pragma once

#include "FuzzSupport.h"
#include "SteppingClock.h"
#include "feeds/LiveFeed.h"
#include "platform/WebSocketClient.h"

#include <QList>

// Hands each line of the input to a live feed as a text frame, one clock step apart, and checks
// after each that it counts as the last message; `check` then looks at what the frame stored.
template<typename Check>
void feedFrames(LiveFeed &feed, SteppingClock &clock, const uint8_t *data, size_t size,
                Check check) {
    const QList<QByteArray> frames = FuzzSupport::bytes(data, size).split('\n');
    for (const QByteArray &frame : frames) {
        clock.step();
        WebSocketEvent event;
        event.kind = WebSocketEvent::Kind::Text;
        event.text = QString::fromUtf8(frame);
        feed.handleSocketEvent(event);
        FUZZ_CHECK(feed.lastMsgTime() == clock.now());
        check();
        feed.isBroken();
    }
}
