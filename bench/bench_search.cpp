// The catalogue search: the fuzzy matcher run that a search performs (over the texts folded when
// the catalogue is loaded), next to a plain case-insensitive substring scan of the same texts,
// over a generated 15,000-entry catalogue.
#include "market/CoinSearchModel.h"
#include "market/DataCenter.h"
#include "platform/FuzzyMatcher.h"

#include "GeneratedCatalogue.h"

#include <benchmark/benchmark.h>

#include <QList>
#include <QString>

namespace {

const QStringList &queries() {
    static const QStringList list{QStringLiteral("b"), QStringLiteral("dog"),
                                  QStringLiteral("protocol"),
                                  QStringLiteral("wrapped bitcoin protocol finance")};
    return list;
}

const QList<CoinSearchModelPtr> &catalogue() {
    static const QList<CoinSearchModelPtr> list = makeCatalogue(15000);
    return list;
}

// The texts the scan reads, decoded once as the matcher's are folded once.
struct Texts {
    std::optional<QString> symbol;
    std::optional<QString> name;
};

const QList<Texts> &texts() {
    static const QList<Texts> list = [] {
        QList<Texts> all;
        for (const CoinSearchModelPtr &entry : catalogue())
            all.append({entry->symbol(), entry->name()});
        return all;
    }();
    return list;
}

void BM_FuzzySearch(benchmark::State &state) {
    const QString query = queries().at(int(state.range(0)));
    runMatcher(state, query, catalogue());
    state.SetLabel(query.toStdString());
}

void BM_SubstringScan(benchmark::State &state) {
    const QString query = queries().at(int(state.range(0)));
    const QList<CoinSearchModelPtr> &entries = catalogue();
    const QList<Texts> &all = texts();
    qsizetype found = 0;
    for (auto _ : state) {
        QList<CoinSearchModelPtr> matched;
        for (qsizetype i = 0; i < all.size(); ++i) {
            const Texts &entry = all.at(i);
            if ((entry.symbol && entry.symbol->contains(query, Qt::CaseInsensitive)) ||
                (entry.name && entry.name->contains(query, Qt::CaseInsensitive)))
                matched.append(entries.at(i));
        }
        found = matched.size();
        benchmark::DoNotOptimize(matched);
    }
    state.counters["results"] = double(found);
    state.SetLabel(query.toStdString());
}

} // namespace

BENCHMARK(BM_FuzzySearch)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SubstringScan)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
