/*
 * Fills a Tickers record from one market entry of the coin-detail answer; each field is read by
 * its own key, and a missing key leaves only that member empty.
 */
#include "market/Tickers.h"

Tickers Tickers::fromJson(const JsonMap &json) {
    Tickers tickers;
    tickers.readJSON(json);
    return tickers;
}

void Tickers::readJSON(const JsonMap &json) {
    id = json.text(QStringLiteral("coin_id"));
    base = json.text(QStringLiteral("base"));
    target = json.text(QStringLiteral("target"));
    market = json.text(QStringLiteral("market.name"));
    trade_url = json.text(QStringLiteral("trade_url"));
}
