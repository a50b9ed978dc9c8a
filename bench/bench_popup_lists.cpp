// The popup's search list: a search for "b" over a generated 15,000-entry catalogue (the one of
// bench_search), from performSearch() to the results model updated and the visible rows painted
// once into an image, next to the search alone, the matcher alone and the model and painting
// alone.
#include "market/CoinSearchModel.h"
#include "market/DataCenter.h"
#include "market/MarketLists.h"
#include "market/PriceSources.h"
#include "platform/FuzzyMatcher.h"
#include "settings/SettingsKeys.h"
#include "settings/TickerSettings.h"
#include "views/PopoverView.h"
#include "views/SearchResultsModel.h"

#include "BenchmarkMain.h"
#include "GeneratedCatalogue.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QStandardPaths>

#include <memory>

namespace {

// The search list shows no prices.
class NoPrices final : public PriceSources {
public:
    std::optional<TimedPrice> liveTicker(const QString &) const override { return std::nullopt; }
    std::optional<TimedPrice> fallbackTicker(const QString &) const override {
        return std::nullopt;
    }
    float rate() const override { return 1; }
    QString currencySign() const override { return QStringLiteral("$"); }
    Clock::TimePoint now() const override { return Clock::system()->now(); }
};

// A data center that reaches nothing: no favourites, services on a closed port.
std::unique_ptr<DataCenter> quietDataCenter(QNetworkAccessManager *network) {
    SettingsKeys::favoriteCoins().setValue({});
    DataCenter::Services services;
    services.network = network;
    services.marketDataUrl = QUrl(QStringLiteral("http://127.0.0.1:9"));
    services.touchLiveFeed = [] {};
    services.fetchFallbackTickers = [] {};
    services.fetchRates = [](const RatesCompletion &) {};
    // The text is searched only when the benchmark asks.
    services.searchDelay = std::chrono::hours(24);
    auto center = std::make_unique<DataCenter>(services);
    center->setSearchText(QStringLiteral("b"));
    return center;
}

void BM_MatcherAlone(benchmark::State &state) {
    runMatcher(state, QStringLiteral("b"), coinList());
}

void BM_SearchAlone(benchmark::State &state) {
    QNetworkAccessManager network;
    const auto center = quietDataCenter(&network);
    qsizetype found = 0;
    for (auto _ : state) {
        center->performSearch();
        found = center->searchResultsWrapper().size();
    }
    state.counters["results"] = double(found);
}

// From a search (or, without one, the results published at once) to the rows painted.
void searchToPaintedList(benchmark::State &state, bool search) {
    QNetworkAccessManager network;
    const auto center = quietDataCenter(&network);
    TickerSettings settings;
    const NoPrices prices;
    PopoverView view(center.get(), &prices, &settings);
    view.resize(PopupMetrics::contentWidth, PopupMetrics::contentHeight);
    view.toggleSearch();
    center->setSearchText(QStringLiteral("b"));
    view.show();
    center->performSearch();
    const QList<SearchWrapper> results = center->searchResultsWrapper();
    QListView *list = view.searchResultsView();
    // Without a search the results are published to the popup's list through a model of its own.
    Published<QList<SearchWrapper>> published;
    SearchResultsModel model(published);
    if (!search)
        list->setModel(&model);
    QImage image(list->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    qsizetype shown = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (search) {
            center->setSearchText(QString());
            center->performSearch();
            center->setSearchText(QStringLiteral("b"));
        } else {
            published.set({});
        }
        QCoreApplication::processEvents();
        state.ResumeTiming();

        if (search)
            center->performSearch();
        else
            published.set(results);
        // The model takes the results on the next turn of the event loop.
        QCoreApplication::processEvents();
        shown = list->model()->rowCount();
        QPainter painter(&image);
        list->viewport()->render(&painter);
        painter.end();
    }
    state.counters["results"] = double(shown);
}

void BM_SearchToPaintedList(benchmark::State &state) {
    searchToPaintedList(state, true);
}

// The model and the painting alone.
void BM_ResultsToPaintedList(benchmark::State &state) {
    searchToPaintedList(state, false);
}

} // namespace

BENCHMARK(BM_MatcherAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchAlone)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ResultsToPaintedList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SearchToPaintedList)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    coinList() = makeCatalogue(15000);
    return runBenchmarks(argc, argv);
}
