#pragma once

#include "platform/Clock.h"
#include "platform/JsonMap.h"

#include <QString>

#include <optional>

// One "ticker" message of the exchange's websocket feed. The price text stays as the exchange
// sends it.
struct CoinbaseTicker {
    std::optional<QString> type;       // "type"
    std::optional<QString> product_id; // "product_id", e.g. BTC-USD
    std::optional<QString> price;      // "price"
    std::optional<QString> symbol;     // product_id's first non-empty part before "-", as sent
    Clock::TimePoint createdAt;        // arrival of the message

    static CoinbaseTicker fromJson(const JsonMap &json, Clock::TimePoint now);
    // The first non-empty part of a product id split at "-", empty when there is none.
    static QString baseOf(const QString &productId);
};
