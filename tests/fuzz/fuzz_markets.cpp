// The markets answer, as the data center reads it: UTF-8 text mapped to a list of coins.
#include "FuzzSupport.h"
#include "market/Coin.h"
#include "platform/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzSupport::setUp();
    const QByteArray body = FuzzSupport::bytes(data, size);
    if (!Utf8::isValid(body))
        return 0;
    const std::optional<QList<CoinPtr>> coins = Coin::listFromJson(body);
    if (coins) {
        for (const CoinPtr &coin : *coins)
            FUZZ_CHECK(coin);
    }
    return 0;
}
