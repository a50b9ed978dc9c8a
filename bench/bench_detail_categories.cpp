// A coin detail with many categories: the longest stall of the coin-detail window from the
// published record to the window laid out and drawn, and the process's peak resident memory, for
// 7, 1,000, 10,000 and 100,000 categories. Run one size at a time (--benchmark_filter=.../N) for a
// peak of its own.
#include "market/CoinDetail.h"
#include "views/AboutTokenView.h"

#include "BenchmarkMain.h"
#include "DetailStall.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QStandardPaths>

namespace {

// VmHWM of /proc/self/status, in MiB.
double peakResidentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}

void BM_ManyCategories(benchmark::State &state) {
    Published<std::optional<CoinDetail>> detail;
    AboutTokenView view(detail, AboutTokenView::Context{});
    view.show();
    CoinDetail record;
    record.id = QStringLiteral("many");
    record.name = QStringLiteral("Many");
    record.description_without_htmltags = QStringLiteral("A coin of many categories.");
    QStringList categories;
    for (int i = 0; i < state.range(0); ++i)
        categories.append(QStringLiteral("Category %1").arg(i));
    record.categories = categories;
    // As the data center publishes it; the view refreshes on the next turn.
    measureDetailStall(state, detail, view, [&] { detail.set(record); });
    state.counters["peak_rss_mib"] = peakResidentMiB();
}
BENCHMARK(BM_ManyCategories)
    ->Arg(7)
    ->Arg(1'000)
    ->Arg(10'000)
    ->Arg(100'000)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QApplication app(argc, argv);
    return runBenchmarks(argc, argv);
}
