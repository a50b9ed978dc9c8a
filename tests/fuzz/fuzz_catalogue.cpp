// The catalogue (search list) answer, as the data center reads it. Each entry's own JSON coding
// must read back as the same entry.
#include "FuzzSupport.h"
#include "market/CoinSearchModel.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzSupport::setUp();
    const std::optional<QList<CoinSearchModelPtr>> catalogue =
        CoinSearchModel::catalogueFromAnswer(FuzzSupport::bytes(data, size));
    if (!catalogue)
        return 0;
    for (const CoinSearchModelPtr &entry : *catalogue) {
        FUZZ_CHECK(entry);
        const QByteArray text = QJsonDocument(entry->toJson()).toJson(QJsonDocument::Compact);
        const std::optional<CoinSearchModelPtr> read =
            CoinSearchModel::fromStoredJson(QJsonDocument::fromJson(text).object());
        FUZZ_CHECK(read && *read);
        const CoinSearchModel &back = **read;
        FUZZ_CHECK(back.id == entry->id && back.symbol == entry->symbol &&
                   back.name == entry->name && back.market_cap_rank == entry->market_cap_rank &&
                   back.thumb == entry->thumb && back.large == entry->large);
        entry->searchableProperties();
    }
    return 0;
}
