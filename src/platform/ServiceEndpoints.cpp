/*
 * Resolves each outside service's address from an environment variable when it is set and not
 * empty, else from a built-in address. join adds a path to such a base.
 */
#include "platform/ServiceEndpoints.h"

#include <QString>
#include <QtGlobal>

namespace {

// A variable that is set but empty falls back to the built-in address as well.
QUrl endpoint(const char *variable, const char *fallback) {
    const QString fromEnvironment = qEnvironmentVariable(variable);
    return QUrl(fromEnvironment.isEmpty() ? QString::fromLatin1(fallback) : fromEnvironment);
}

} // namespace

namespace ServiceEndpoints {

QUrl coinGecko() {
    return endpoint("QUILLMORE_COINGECKO_URL", "https://api.coingecko.com");
}

QUrl binanceStream() {
    return endpoint("QUILLMORE_BINANCE_STREAM_URL", "wss://stream.binance.com:9443");
}

QUrl binanceApi() {
    return endpoint("QUILLMORE_BINANCE_API_URL", "https://api.binance.com");
}

QUrl coinbaseApi() {
    return endpoint("QUILLMORE_COINBASE_API_URL", "https://api.exchange.coinbase.com");
}

QUrl coinbaseFeed() {
    return endpoint("QUILLMORE_COINBASE_FEED_URL", "wss://ws-feed.exchange.coinbase.com");
}

QUrl exchangeRates() {
    return endpoint("QUILLMORE_RATES_URL", "https://open.er-api.com/v6/latest/USD");
}

// Trailing slashes of the base path go first, so "/base/" joined with "/api/v3/ping" gives
// "/base/api/v3/ping"; a path without a leading slash would run into the last segment.
QUrl join(const QUrl &base, const QString &path) {
    QUrl url = base;
    QString basePath = url.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    return url;
}

} // namespace ServiceEndpoints
