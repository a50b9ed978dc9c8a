// The catalogue (search list) answer, as the data center reads it. Read piece by piece it must
// give what a document of the whole gives; each entry's own JSON coding must read back as the same
// entry, and the search over the folded index must find what the plain reference search over the
// entries' own texts finds.
#include "FuzzSupport.h"
#include "ReferenceBitap.h"
#include "market/CoinSearchModel.h"
#include "platform/FuzzyMatcher.h"

#include <QJsonDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    FuzzSupport::setUp();
    const QByteArray body = FuzzSupport::bytes(data, size);
    const std::optional<QList<CoinSearchModelPtr>> catalogue =
        CoinSearchModel::catalogueFromAnswer(body);
    const std::optional<QList<CoinSearchModelPtr>> whole =
        CoinSearchModel::catalogueFromDocument(body);
    FUZZ_CHECK(catalogue.has_value() == whole.has_value());
    if (!catalogue)
        return 0;
    FUZZ_CHECK(catalogue->size() == whole->size());
    for (qsizetype i = 0; i < catalogue->size(); ++i)
        FUZZ_CHECK(catalogue->at(i)->fields() == whole->at(i)->fields());
    QList<ReferenceBitap::Entry> texts;
    for (const CoinSearchModelPtr &entry : *catalogue) {
        FUZZ_CHECK(entry);
        const QByteArray text = QJsonDocument(entry->toJson()).toJson(QJsonDocument::Compact);
        const std::optional<CoinSearchModelPtr> read =
            CoinSearchModel::fromStoredJson(QJsonDocument::fromJson(text).object());
        FUZZ_CHECK(read && *read);
        const CoinSearchModel &back = **read;
        FUZZ_CHECK(back.id() == entry->id() && back.symbol() == entry->symbol() &&
                   back.name() == entry->name() &&
                   back.market_cap_rank() == entry->market_cap_rank() &&
                   back.thumb() == entry->thumb() && back.large() == entry->large());
        texts.append({entry->symbol(), entry->name()});
    }
    if (texts.isEmpty())
        return 0;

    FuzzyMatcher::Options options;
    options.threshold = 0.3;
    const FuzzyMatcher matcher(options);
    const FuzzyMatcher::Index index = CoinSearchModel::searchIndex(matcher, *catalogue);
    const QString pattern = texts.first()[1].value_or(texts.first()[0].value_or(QString()));
    const QList<FuzzyResult> fast = matcher.search(pattern, index);
    const QList<FuzzyResult> plain = ReferenceBitap::search(options, pattern, texts, {0.5, 0.5});
    FUZZ_CHECK(fast.size() == plain.size());
    for (qsizetype i = 0; i < fast.size(); ++i)
        FUZZ_CHECK(fast.at(i).index == plain.at(i).index && fast.at(i).score == plain.at(i).score);
    return 0;
}
