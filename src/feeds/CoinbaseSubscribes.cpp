/*
 * Parses the exchange's subscription confirmation and formats it for the debug log.
 */
#include "feeds/CoinbaseSubscribes.h"

#include "feeds/CoinbaseTicker.h"
#include "platform/Log.h"

CoinbaseSubscribes CoinbaseSubscribes::fromJson(const JsonMap &json) {
    CoinbaseSubscribes subscribes;
    subscribes.product_ids = json.textArray(QStringLiteral("channels.0.product_ids"));
    // A missing id list yields no symbols; e.g. BTC-USD gives btc.
    for (const QString &id : subscribes.product_ids.value_or(QStringList()))
        subscribes.symbols.append(CoinbaseTicker::baseOf(id).toLower());
    return subscribes;
}

QString CoinbaseSubscribes::text() const {
    return QStringLiteral("CoinbaseSubscribes(product_ids: %1, symbols: %2)")
        .arg(product_ids ? Log::quotedList(*product_ids) : QStringLiteral("nil"),
             Log::quotedList(symbols));
}
