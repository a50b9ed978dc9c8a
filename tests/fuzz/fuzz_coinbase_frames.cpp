// Text frames of the Coinbase websocket feed, one a line, handled by that feed as they arrive.
#include "FeedFrames.h"
#include "feeds/CoinbaseWebsocket.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzSupport::setUp();
    static SteppingClock clock;
    CoinbaseWebsocket::Services services;
    services.clock = &clock;
    CoinbaseWebsocket feed(services);
    feedFrames(feed, clock, data, size, [&] {
        for (auto it = feed.tickerBasket().cbegin(); it != feed.tickerBasket().cend(); ++it)
            FUZZ_CHECK(!it.key().isEmpty());
    });
    return 0;
}
