/*
 * Reads one product's last price by its dotted path and stamps it with the processing time.
 */
#include "feeds/CoinbaseHttpTicker.h"

CoinbaseHttpTicker CoinbaseHttpTicker::fromJson(const JsonMap &json, Clock::TimePoint now) {
    CoinbaseHttpTicker ticker;
    ticker.createdAt = now;
    ticker.price = json.text(QStringLiteral("stats_24hour.last"));
    return ticker;
}
