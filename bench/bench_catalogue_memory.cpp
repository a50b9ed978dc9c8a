// The catalogue's memory: maps a 15,000-entry catalogue answer as the program does (read piece by
// piece into the shared block, fold the search texts) and reports the heap it keeps per entry once
// the reading's transient memory is given back, next to the answer's size.
#include "CatalogueAnswer.h"
#include "market/CoinSearchModel.h"
#include "market/DataCenter.h"
#include "platform/FuzzyMatcher.h"
#include "platform/Memory.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

constexpr int entries = 15000;

// Allocated bytes, on the heap and in separately mapped chunks.
double heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

struct Catalogue {
    QList<CoinSearchModelPtr> list;
    FuzzyMatcher::Index index;
};

// The program's own steps for a catalogue answer.
Catalogue map(const QByteArray &answer, const FuzzyMatcher &matcher) {
    Catalogue catalogue;
    catalogue.list =
        CoinSearchModel::catalogueFromAnswer(answer).value_or(QList<CoinSearchModelPtr>());
    catalogue.index = CoinSearchModel::searchIndex(matcher, catalogue.list);
    return catalogue;
}

void BM_CatalogueMemory(benchmark::State &state) {
    const FuzzyMatcher matcher(DataCenter::searchMatcherOptions());
    double answerBytes = 0;
    double kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray answer = catalogueAnswer(entries);
        answerBytes = double(answer.size());
        Memory::releaseFreeMemory();
        const double before = heapInUse();
        state.ResumeTiming();

        Catalogue catalogue = map(answer, matcher);

        state.PauseTiming();
        kept = heapInUse() - before;
        benchmark::DoNotOptimize(catalogue);
        catalogue = {};
        state.ResumeTiming();
    }
    state.counters["answer_bytes"] = answerBytes;
    state.counters["answer_bytes_per_entry"] = answerBytes / entries;
    state.counters["heap_kept_bytes"] = kept;
    state.counters["heap_kept_per_entry"] = kept / entries;
}

} // namespace

BENCHMARK(BM_CatalogueMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
