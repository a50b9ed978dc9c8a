#pragma once

#include "market/CoinDetail.h"
#include "platform/Published.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <optional>

// Times each iteration from the moment `publish` hands the detail window a new record until the
// window has taken it on the next turn and drawn it, after clearing the record shown before.
// The times are the iterations' manual times; the longest is the counter longest_ms.
template<typename Publish>
void measureDetailStall(benchmark::State &state, Published<std::optional<CoinDetail>> &detail,
                        QWidget &view, Publish publish) {
    double longest = 0;
    for (auto _ : state) {
        detail.set(std::nullopt);
        QCoreApplication::processEvents();
        QElapsedTimer stall;
        stall.start();
        publish();
        QCoreApplication::processEvents();
        view.repaint();
        const double seconds = double(stall.nsecsElapsed()) / 1e9;
        longest = std::max(longest, seconds);
        state.SetIterationTime(seconds);
    }
    state.counters["longest_ms"] = longest * 1000;
}
