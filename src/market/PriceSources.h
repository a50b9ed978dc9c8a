#pragma once

#include "platform/Clock.h"

#include <QString>

#include <optional>

// A live price text as a feed holds it, with its arrival time.
struct TimedPrice {
    QString price;
    Clock::TimePoint createdAt;
};

// Where display prices come from: the live feeds' latest prices by coin symbol, the fiat rate,
// the currency sign and the clock. The program gives the real feeds; tests give their own.
class PriceSources {
public:
    PriceSources() = default;
    PriceSources(const PriceSources &) = delete;
    PriceSources &operator=(const PriceSources &) = delete;
    virtual ~PriceSources() = default;

    // The exchange stream's latest price of the coin, whatever its age; nothing without a price
    // or an arrival time.
    virtual std::optional<TimedPrice> liveTicker(const QString &symbol) const = 0;
    // The fallback feed's latest price of the coin, whatever its age.
    virtual std::optional<TimedPrice> fallbackTicker(const QString &symbol) const = 0;
    // The factor by which a USD amount is multiplied into the chosen fiat currency.
    virtual float rate() const = 0;
    // The sign shown before prices.
    virtual QString currencySign() const = 0;
    virtual Clock::TimePoint now() const = 0;
};
