#pragma once

#include "platform/JsonMap.h"

#include <QString>
#include <QStringList>

#include <optional>

// The exchange's confirmation of the subscriptions of a socket ("subscriptions" message). Made
// only to be logged.
struct CoinbaseSubscribes {
    std::optional<QStringList> product_ids; // "channels.0.product_ids"
    QStringList symbols;                    // each product id's base, lower case

    static CoinbaseSubscribes fromJson(const JsonMap &json);
    // Both fields, as the log shows them.
    QString text() const;
};
