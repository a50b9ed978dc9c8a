#pragma once

#include "platform/Clock.h"

#include <QString>

#include <optional>

struct TimedPrice {
    QString price;
    Clock::TimePoint createdAt;
};

// Where a display price comes from (stand-in until the composition root lands).
class PriceSources {
public:
    virtual ~PriceSources() = default;
    virtual std::optional<TimedPrice> liveTicker(const QString &symbol) const = 0;
    virtual std::optional<TimedPrice> fallbackTicker(const QString &symbol) const = 0;
    virtual float rate() const = 0;
    virtual QString currencySign() const = 0;
    virtual Clock::TimePoint now() const = 0;
};
