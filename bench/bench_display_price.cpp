// The cost of one price text in the status-bar title: the display price of a coin with a fresh
// live ticker and the currency sign's symbol lookup, side by side with the formatting call alone
// and with the locale walk the lookup keeps the answers of.
#include "feeds/BinanceMiniTicker.h"
#include "feeds/CoinbaseHttp.h"
#include "feeds/ExchangeRate.h"
#include "feeds/LivePriceSources.h"
#include "market/Coin.h"
#include "settings/SettingsKeys.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include "BenchmarkMain.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

struct Fixture {
    MiniTickerBasket binance;
    std::unique_ptr<CoinbaseHttp> coinbase;
    Coin coin;
    std::unique_ptr<LivePriceSources> sources;
};

std::unique_ptr<Fixture> fixture;

void setUp() {
    fixture = std::make_unique<Fixture>();
    // No network: the feeds hold only the ticker put in here.
    fixture->coinbase = std::make_unique<CoinbaseHttp>(nullptr, QUrl());
    BinanceMiniTicker ticker;
    ticker.close = QStringLiteral("64000.50000000");
    ticker.createdAt = Clock::system()->now();
    ticker.symbol = QStringLiteral("btc");
    fixture->binance.insert(QStringLiteral("btc"), ticker);

    ExchangeRateModel rates;
    rates.success = true;
    rates.rates = {{QStringLiteral("EUR"), 0.92f}, {QStringLiteral("USD"), 1.0f}};
    ExchangeRate::model() = rates;
    SettingsKeys::fiatCurrency().setValue(QStringLiteral("EUR"));

    fixture->coin.symbol = QStringLiteral("btc");
    fixture->coin.current_price = 63000.0f;
    fixture->coin.numberFormatter.setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    fixture->sources = std::make_unique<LivePriceSources>(
        [] { return static_cast<const MiniTickerBasket *>(&fixture->binance); },
        [] { return static_cast<const CoinbaseHttp *>(fixture->coinbase.get()); });
}

void BM_FormatOnly(benchmark::State &state) {
    Coin &coin = fixture->coin;
    coin.setFractionDigits(64000.5f);
    const float value = 64000.5f * 0.92f;
    for (auto _ : state)
        benchmark::DoNotOptimize(coin.numberFormatter.format(value));
}
BENCHMARK(BM_FormatOnly);

void BM_DisplayPrice(benchmark::State &state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture->coin.displayPrice(*fixture->sources));
}
BENCHMARK(BM_DisplayPrice);

void BM_CurrencySymbolEUR(benchmark::State &state) {
    const QString code = QStringLiteral("EUR");
    for (auto _ : state)
        benchmark::DoNotOptimize(currencySymbol(code));
}
BENCHMARK(BM_CurrencySymbolEUR);

void BM_DisplayPriceAndCurrencySymbol(benchmark::State &state) {
    const QString code = QStringLiteral("EUR");
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture->coin.displayPrice(*fixture->sources));
        benchmark::DoNotOptimize(currencySymbol(code));
    }
}
BENCHMARK(BM_DisplayPriceAndCurrencySymbol);

// The walk over every locale, as each lookup would cost without kept answers.
void BM_CurrencySymbolWalkEUR(benchmark::State &state) {
    const QString code = QStringLiteral("EUR");
    for (auto _ : state)
        benchmark::DoNotOptimize(currencySymbolFromLocales(code));
}
BENCHMARK(BM_CurrencySymbolWalkEUR);

} // namespace

int main(int argc, char **argv) {
    // Keep the settings written here away from the user's own.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QCoreApplication app(argc, argv);
    setUp();
    const int result = runBenchmarks(argc, argv);
    // The feeds go before the application object does.
    fixture.reset();
    return result;
}
