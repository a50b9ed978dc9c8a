#pragma once

#include <QString>

#include <optional>

// Placeholder of the coin-detail record until the detail records land.
struct CoinDetail {
    std::optional<QString> id;
};
