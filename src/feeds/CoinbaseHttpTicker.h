#pragma once

#include "platform/Clock.h"
#include "platform/JsonMap.h"

#include <QString>

#include <optional>

// The last price of one product of the exchange's 24-hour statistics.
struct CoinbaseHttpTicker {
    std::optional<QString> price; // "stats_24hour.last", as the exchange writes it
    Clock::TimePoint createdAt;   // when the answer was processed

    static CoinbaseHttpTicker fromJson(const JsonMap &json, Clock::TimePoint now);
};
