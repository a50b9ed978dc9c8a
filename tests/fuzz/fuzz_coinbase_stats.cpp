// The Coinbase statistics answer, handled by the fallback feed as it arrives.
#include "FuzzSupport.h"
#include "feeds/CoinbaseHttp.h"
#include "platform/HttpClient.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzSupport::setUp();
    static auto feed = std::make_unique<CoinbaseHttp>(nullptr, QUrl());
    feed->tickers.clear();
    HttpResponse response;
    response.status = 200;
    response.body = FuzzSupport::bytes(data, size);
    feed->onStatsResponse(response);
    // Only products that were objects are kept.
    for (auto it = feed->tickers.cbegin(); it != feed->tickers.cend(); ++it)
        FUZZ_CHECK(!it.key().isNull());
    feed->ticker(QStringLiteral("btc"));
    return 0;
}
