// Text frames of the Binance stream, one a line, handled by the live feed as they arrive. Only
// subscribed streams may enter the ticker basket.
#include "FuzzSupport.h"
#include "SteppingClock.h"
#include "feeds/Binance.h"
#include "platform/WebSocketClient.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzSupport::setUp();
    static SteppingClock clock;
    static Published<QList<CoinPtr>> favorites;
    static std::unique_ptr<Binance> feed = [] {
        Binance::Services services;
        services.clock = &clock;
        services.favoriteCoins = [] { return &favorites; };
        return std::make_unique<Binance>(services);
    }();
    feed->tickerBasket.clear();
    feed->subscribed = {QStringLiteral("btc") + Binance::suffix,
                        QStringLiteral("eth") + Binance::suffix};
    feed->lastMsgTime.reset();

    const QList<QByteArray> frames = FuzzSupport::bytes(data, size).split('\n');
    for (const QByteArray &frame : frames) {
        clock.step();
        WebSocketEvent event;
        event.kind = WebSocketEvent::Kind::Text;
        event.text = QString::fromUtf8(frame);
        feed->handleSocketEvent(event);
        FUZZ_CHECK(feed->lastMsgTime == clock.now());
        for (auto it = feed->tickerBasket.cbegin(); it != feed->tickerBasket.cend(); ++it) {
            if (it->createdAt == clock.now())
                FUZZ_CHECK(feed->subscribed.contains(it.key() + Binance::suffix));
        }
        feed->isBroken();
    }
    return 0;
}
