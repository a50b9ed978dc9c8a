#pragma once

#include "feeds/LivePriceSources.h"
#include "market/PriceSources.h"

#include <QHash>

// Price sources for view tests: live and fallback prices set by the test, the fiat factor it
// gives, the currency sign of the rates held (as the program shows it) and a fixed time.
class TestPriceSources final : public PriceSources {
public:
    std::optional<TimedPrice> liveTicker(const QString &symbol) const override {
        const auto it = live.constFind(symbol);
        return it == live.cend() ? std::nullopt : std::optional<TimedPrice>(*it);
    }
    std::optional<TimedPrice> fallbackTicker(const QString &symbol) const override {
        const auto it = fallback.constFind(symbol);
        return it == fallback.cend() ? std::nullopt : std::optional<TimedPrice>(*it);
    }
    float rate() const override { return factor; }
    // The program's own sign rule.
    QString currencySign() const override { return m_program.currencySign(); }
    Clock::TimePoint now() const override { return at; }

    QHash<QString, TimedPrice> live;
    QHash<QString, TimedPrice> fallback;
    float factor = 1;
    Clock::TimePoint at = Clock::system()->now();

private:
    const LivePriceSources m_program{[] { return nullptr; }, [] { return nullptr; }};
};
