// The fiat rates answer, handled by the rate client, then read as the title does: the rate and
// the currency sign of the chosen currency.
#include "FuzzSupport.h"
#include "feeds/ExchangeRate.h"
#include "feeds/LivePriceSources.h"
#include "platform/HttpClient.h"
#include "settings/SettingsKeys.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzSupport::setUp();
    HttpResponse response;
    response.status = 200;
    response.body = FuzzSupport::bytes(data, size);
    bool answered = false;
    ExchangeRate::handleResponse(
        response, [&](const std::optional<QString> &, const auto &) { answered = true; });
    FUZZ_CHECK(answered);
    const float rate = ExchangeRate::rate();
    (void)std::isfinite(rate);
    LivePriceSources({}, {}).currencySign();
    return 0;
}
