/*
 * Parses one ticker message and derives the coin symbol from its product id.
 */
#include "feeds/CoinbaseTicker.h"

CoinbaseTicker CoinbaseTicker::fromJson(const JsonMap &json, Clock::TimePoint now) {
    CoinbaseTicker ticker;
    ticker.type = json.text(QStringLiteral("type"));
    ticker.product_id = json.text(QStringLiteral("product_id"));
    ticker.price = json.text(QStringLiteral("price"));
    if (ticker.product_id)
        ticker.symbol = baseOf(*ticker.product_id);
    ticker.createdAt = now;
    return ticker;
}

QString CoinbaseTicker::baseOf(const QString &productId) {
    // Empty parts are skipped, so "-BTC-USD" gives BTC, and "-" or empty text gives empty text.
    const QStringList parts = productId.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.first();
}
