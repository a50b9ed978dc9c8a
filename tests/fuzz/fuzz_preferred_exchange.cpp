// The stored preferred exchange, as the settings object reads it: the stored data, its "object"
// member, the strict decoding. A record that decodes is stored again and must read back equal.
#include "ExchangeCompare.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzSupport::setUp();
    const std::optional<QJsonValue> object =
        SingleObjectStore::objectFromData(FuzzSupport::bytes(data, size));
    if (!object)
        return 0;
    const std::optional<Exchange> exchange = Exchange::fromStoredJson(*object);
    if (!exchange)
        return 0;
    const std::optional<Exchange> read = FuzzSupport::storedAndReadBack(*exchange);
    FUZZ_CHECK(read);
    FUZZ_CHECK(FuzzSupport::sameRecord(*read, *exchange));
    return 0;
}
