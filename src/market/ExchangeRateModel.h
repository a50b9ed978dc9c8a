#pragma once

#include "platform/JsonMap.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

// The fiat rates table of the rate service (base USD): units of each currency per US dollar.
struct ExchangeRateModel {
    std::optional<bool> success; // "result" is "success"; absent without a "result"
    std::optional<QString> base; // "base_code"
    std::optional<QString> date; // "time_last_update_utc"
    QMap<QString, float> rates;  // by ISO 4217 code as the service writes it, e.g. EUR

    // Never fails; a "rates" object with any member that is not a number leaves `rates` empty.
    static ExchangeRateModel fromJson(const JsonMap &json);
    // Nothing when the text is not a JSON object.
    static std::optional<ExchangeRateModel> fromJsonText(const QByteArray &text);
};

// The answer of a rates request: an error, or the table (nothing when the body was not JSON).
using RatesCompletion = std::function<void(const std::optional<QString> &error,
                                           const std::optional<ExchangeRateModel> &model)>;
