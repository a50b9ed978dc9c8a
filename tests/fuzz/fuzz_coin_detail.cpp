// The coin-detail answer, as the data center reads it, and the trade link made from it.
#include "FuzzSupport.h"
#include "market/CoinDetail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzSupport::setUp();
    const std::optional<CoinDetail> detail = CoinDetail::fromAnswer(FuzzSupport::bytes(data, size));
    if (detail)
        detail->tradeLink();
    return 0;
}
