// Text frames of the Binance stream, one a line, handled by the live feed as they arrive. Only
// the favourites' streams may enter the ticker basket.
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
        QList<CoinPtr> coins;
        for (const char *symbol : {"btc", "eth"}) {
            auto coin = std::make_shared<Coin>();
            coin->symbol = QString::fromLatin1(symbol);
            coins.append(coin);
        }
        favorites.set(coins);
        Binance::Services services;
        services.clock = &clock;
        services.favoriteCoins = [] { return &favorites; };
        auto made = std::make_unique<Binance>(services);
        // The feed learns the favourites when a socket connects.
        WebSocketEvent connected;
        connected.kind = WebSocketEvent::Kind::Connected;
        made->handleSocketEvent(connected);
        return made;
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
                FUZZ_CHECK(it.key() == QLatin1String("btc") || it.key() == QLatin1String("eth"));
        }
        feed->isBroken();
    }
    return 0;
}
