// A stored shortcut, as the shortcut service reads it (text or data); one that reads is written
// again and must read back equal.
#include "FuzzSupport.h"
#include "platform/desktop/GlobalShortcuts.h"

#include <QVariant>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzSupport::setUp();
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    for (const QVariant &stored : {QVariant(QString::fromUtf8(bytes)), QVariant(bytes)}) {
        const std::optional<CarbonKeys::Combination> combination = GlobalShortcuts::parse(stored);
        if (!combination)
            continue;
        const std::optional<CarbonKeys::Combination> again =
            GlobalShortcuts::parse(GlobalShortcuts::serialize(*combination));
        FUZZ_CHECK(again);
        FUZZ_CHECK(again->keyCode == combination->keyCode &&
                   again->modifiers == combination->modifiers);
    }
    return 0;
}
