// Mapping a full markets answer (100 coins, 168 sparkline points each) into coin records, next to
// a bare JSON parse of the same text.
#include "market/Coin.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Built once on first call and kept in a function-local static, so both benchmarks read the very
// same bytes and the building is never timed. Each price point is rounded to cents: coin 0, point
// 1 gives 40001.123456789, times 100 is 4000112.35, rounded 4000112, so 40001.12.
const QByteArray &marketsFixture() {
    static const QByteArray text = [] {
        QJsonArray coins;
        for (int i = 0; i < 100; ++i) {
            QJsonArray points;
            for (int p = 0; p < 168; ++p)
                points.append(std::round((40000.0 + i * 13.37 + p * 1.123456789) * 100) / 100);
            coins.append(QJsonObject{
                {"id", QStringLiteral("coin-%1").arg(i)},
                {"symbol", QStringLiteral("c%1").arg(i)},
                {"name", QStringLiteral("Coin %1").arg(i)},
                {"image",
                 QStringLiteral("https://assets.example/coins/images/%1/large/coin.png").arg(i)},
                {"current_price", 43250.5 + i},
                {"market_cap", 846000000000.0},
                {"market_cap_rank", i + 1},
                {"fully_diluted_valuation", 908000000000.0},
                {"total_volume", 21000000000.0},
                {"high_24h", 44000.1},
                {"low_24h", 42000.9},
                {"price_change_24h", -120.5},
                {"price_change_percentage_24h", -0.28},
                {"market_cap_change_24h", -2300000000.0},
                {"market_cap_change_percentage_24h", -0.27},
                {"circulating_supply", 19560000.0},
                {"total_supply", 21000000.0},
                {"max_supply", 21000000.0},
                {"ath", 69045.0},
                {"ath_change_percentage", -37.4},
                {"ath_date", "2021-11-10T14:24:11.849Z"},
                {"last_updated", "2023-12-01T10:00:00.000Z"},
                {"sparkline_in_7d", QJsonObject{{"price", points}}},
            });
        }
        // Compact output leaves no whitespace, so the byte counts reported below are the bytes
        // actually read.
        return QJsonDocument(coins).toJson(QJsonDocument::Compact);
    }();
    return text;
}

// The baseline: the same text read into a JSON document with no mapping, for comparison with
// MapCoins.
void BareParse(benchmark::State &state) {
    const QByteArray &text = marketsFixture();
    for (auto _ : state) {
        QJsonDocument doc = QJsonDocument::fromJson(text);
        benchmark::DoNotOptimize(doc);
    }
    // Total bytes over all iterations, from which the library reports a throughput per second.
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
}
BENCHMARK(BareParse)->Unit(benchmark::kMicrosecond);

// Turns the same text into coin records; set against BareParse, it shows what the mapping costs
// beyond the parse.
void MapCoins(benchmark::State &state) {
    const QByteArray &text = marketsFixture();
    for (auto _ : state) {
        auto coins = Coin::listFromJson(text);
        benchmark::DoNotOptimize(coins);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * text.size());
    // The fixture's size is reported once, as its own counter.
    state.counters["fixture_bytes"] = double(text.size());
}
BENCHMARK(MapCoins)->Unit(benchmark::kMicrosecond);

} // namespace

// The library's generated main runs these benchmarks without making any Qt application object
// first.
BENCHMARK_MAIN();
