#pragma once

#include "market/PriceSources.h"

#include <QMap>
#include <QString>

// Price sources that hold only what a test puts in: tickers by symbol, a rate, a sign and a
// clock (the system's unless the test gives one).
class FakePriceSources final : public PriceSources {
public:
    std::optional<TimedPrice> liveTicker(const QString &symbol) const override {
        return find(live, symbol);
    }
    std::optional<TimedPrice> fallbackTicker(const QString &symbol) const override {
        return find(fallback, symbol);
    }
    float rate() const override { return fiatRate; }
    QString currencySign() const override { return sign; }
    Clock::TimePoint now() const override { return clock->now(); }

    QMap<QString, TimedPrice> live;
    QMap<QString, TimedPrice> fallback;
    float fiatRate = 1.0f;
    QString sign = QStringLiteral("$");
    const Clock *clock = Clock::system();

private:
    static std::optional<TimedPrice> find(const QMap<QString, TimedPrice> &map,
                                          const QString &symbol) {
        const auto it = map.constFind(symbol);
        if (it == map.cend())
            return std::nullopt;
        return *it;
    }
};
