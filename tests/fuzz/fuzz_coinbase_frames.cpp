// Text frames of the Coinbase websocket feed, one a line, handled by that feed as they arrive.
#include "FuzzSupport.h"
#include "SteppingClock.h"
#include "feeds/CoinbaseWebsocket.h"
#include "platform/WebSocketClient.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzSupport::setUp();
    static SteppingClock clock;
    static Published<QList<CoinPtr>> favorites;
    static std::unique_ptr<CoinbaseWebsocket> feed = [] {
        CoinbaseWebsocket::Services services;
        services.clock = &clock;
        services.favoriteCoins = [] { return &favorites; };
        return std::make_unique<CoinbaseWebsocket>(services);
    }();
    feed->tickerBasket.clear();
    feed->lastMsgTime.reset();

    const QList<QByteArray> frames = FuzzSupport::bytes(data, size).split('\n');
    for (const QByteArray &frame : frames) {
        clock.step();
        WebSocketEvent event;
        event.kind = WebSocketEvent::Kind::Text;
        event.text = QString::fromUtf8(frame);
        feed->handleSocketEvent(event);
        FUZZ_CHECK(feed->lastMsgTime == clock.now());
        for (auto it = feed->tickerBasket.cbegin(); it != feed->tickerBasket.cend(); ++it)
            FUZZ_CHECK(!it.key().isEmpty());
        feed->isBroken();
    }
    return 0;
}
