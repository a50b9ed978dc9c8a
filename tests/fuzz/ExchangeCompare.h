#pragma once

#include "market/Exchange.h"
#include "platform/SingleObjectStore.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <optional>

namespace FuzzSupport {

// Every field, not only the id that equality looks at. +0 and -0 count as one volume.
inline bool sameRecord(const Exchange &a, const Exchange &b) {
    return a.errorURL == b.errorURL && a.id == b.id && a.name == b.name &&
           a.year_established == b.year_established && a.country == b.country &&
           a.description == b.description && a.url == b.url && a.image == b.image &&
           a.has_trading_incentive == b.has_trading_incentive && a.trust_score == b.trust_score &&
           a.trust_score_rank == b.trust_score_rank &&
           a.trade_volume_24h_btc == b.trade_volume_24h_btc &&
           a.trade_volume_24h_btc_normalized == b.trade_volume_24h_btc_normalized;
}

// What storing keeps of a mapped record: JSON has no infinities, so a volume beyond the float
// range is left out.
inline Exchange storableForm(Exchange exchange) {
    for (std::optional<float> *volume :
         {&exchange.trade_volume_24h_btc, &exchange.trade_volume_24h_btc_normalized}) {
        if (*volume && std::isinf(**volume))
            volume->reset();
    }
    return exchange;
}

// The record as the preferred-exchange store keeps it and reads it back: the stored text of the
// one-member object, then the strict decoding.
inline std::optional<Exchange> storedAndReadBack(const Exchange &exchange) {
    const QByteArray stored =
        QJsonDocument(QJsonObject{{QStringLiteral("object"), exchange.toJson()}})
            .toJson(QJsonDocument::Compact);
    const std::optional<QJsonValue> object = SingleObjectStore::objectFromData(stored);
    if (!object)
        return std::nullopt;
    return Exchange::fromStoredJson(*object);
}

} // namespace FuzzSupport
