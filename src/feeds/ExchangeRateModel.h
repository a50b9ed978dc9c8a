#pragma once

#include <QMap>
#include <QString>

#include <optional>

// Placeholder of the fiat rates table until the rates client lands.
struct ExchangeRateModel {
    std::optional<bool> success;
    std::optional<QString> base;
    std::optional<QString> date;
    std::optional<QMap<QString, double>> rates;
};
