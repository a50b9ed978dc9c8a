#pragma once

#include "platform/JsonMap.h"

#include <QString>

#include <optional>

// One market of a coin in the coin-detail answer; the source of the trade link.
struct Tickers {
    std::optional<QString> id; // the traded coin's id ("coin_id")
    std::optional<QString> base;
    std::optional<QString> target;
    std::optional<QString> market; // the exchange's display name ("market.name")
    std::optional<QString> trade_url;

    static Tickers fromJson(const JsonMap &json);
    void readJSON(const JsonMap &json);
};
