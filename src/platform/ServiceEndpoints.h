#pragma once

#include <QUrl>

// Base addresses of the outside services. Each is a constant of the program that an environment
// variable can replace (tests and local runs point them at loopback fakes); paths and queries are
// appended unchanged.
namespace ServiceEndpoints {

QUrl coinGecko();     // QUILLMORE_COINGECKO_URL
QUrl binanceStream(); // QUILLMORE_BINANCE_STREAM_URL
QUrl binanceApi();    // QUILLMORE_BINANCE_API_URL
QUrl coinbaseApi();   // QUILLMORE_COINBASE_API_URL
QUrl coinbaseFeed();  // QUILLMORE_COINBASE_FEED_URL
QUrl exchangeRates(); // QUILLMORE_RATES_URL: the whole request address, not only its base

// Base address with a path appended ("/api/v3/ping").
QUrl join(const QUrl &base, const QString &path);

} // namespace ServiceEndpoints
