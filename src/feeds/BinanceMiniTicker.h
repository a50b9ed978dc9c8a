#pragma once

#include "platform/Clock.h"
#include "platform/JsonMap.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <optional>

// One "24hrMiniTicker" event of the exchange's stream. The price texts stay as the exchange
// sends them.
struct BinanceMiniTicker {
    std::optional<qint32> timestamp;           // "E", when it fits in 32 bits
    std::optional<Clock::TimePoint> createdAt; // arrival of the event
    std::optional<QString> tickerName;         // "s", the market symbol, e.g. ETHUSDT
    std::optional<QString> close;              // "c"
    std::optional<QString> open;               // "o"
    std::optional<QString> high;               // "h"
    std::optional<QString> low;                // "l"
    std::optional<QString> symbol;             // tickerName less its 4-letter quote, lower case

    static BinanceMiniTicker fromJson(const JsonMap &json, Clock::TimePoint now);
};

// The latest event of every favourite coin, by lower-case symbol. Read by every display price:
// an ordered map, since seeded string hashing costs more than a few comparisons.
using MiniTickerBasket = QMap<QString, BinanceMiniTicker>;
