// The exchange list: every record it maps to must be storable as the preferred exchange and read
// back equal, but for a volume beyond the float range, which JSON cannot hold (the settings
// object treats a record that does not store as a fatal error).
#include "ExchangeCompare.h"
#include "FuzzSupport.h"
#include "platform/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzSupport::setUp();
    const QByteArray body = FuzzSupport::bytes(data, size);
    if (!Utf8::isValid(body))
        return 0;
    const std::optional<QList<Exchange>> list = Exchange::listFromJson(body);
    if (!list)
        return 0;
    for (const Exchange &exchange : *list) {
        const std::optional<Exchange> read = FuzzSupport::storedAndReadBack(exchange);
        FUZZ_CHECK(read);
        FUZZ_CHECK(FuzzSupport::sameRecord(*read, FuzzSupport::storableForm(exchange)));
    }
    return 0;
}
