// Text frames of the Binance stream, one a line, handled by the live feed as they arrive. Only
// the favourites' streams may enter the ticker basket.
#include "FeedFrames.h"
#include "feeds/Binance.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzSupport::setUp();
    static SteppingClock clock;
    static Published<QList<CoinPtr>> favorites = [] {
        QList<CoinPtr> coins;
        for (const char *symbol : {"btc", "eth"}) {
            auto coin = std::make_shared<Coin>();
            coin->symbol = QString::fromLatin1(symbol);
            coins.append(coin);
        }
        return Published<QList<CoinPtr>>(coins);
    }();
    Binance::Services services;
    services.clock = &clock;
    services.favoriteCoins = [] { return &favorites; };
    Binance feed(services);
    // The feed learns the favourites when a socket connects.
    WebSocketEvent connected;
    connected.kind = WebSocketEvent::Kind::Connected;
    feed.handleSocketEvent(connected);

    feedFrames(feed, clock, data, size, [&] {
        for (auto it = feed.tickerBasket().cbegin(); it != feed.tickerBasket().cend(); ++it) {
            if (it->createdAt == clock.now())
                FUZZ_CHECK(it.key() == QLatin1String("btc") || it.key() == QLatin1String("eth"));
        }
    });
    return 0;
}
