#pragma once

#include "feeds/CoinbaseHttpTicker.h"
#include "platform/Clock.h"

#include <QMap>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class HttpClient;
class QNetworkAccessManager;
struct HttpResponse;

// The fallback source of live prices: the last price of every product of the exchange's public
// 24-hour statistics, refreshed on every poll of the data center. Each answer replaces the
// products held: a product it does not name, or names without an object, goes.
class CoinbaseHttp final {
public:
    CoinbaseHttp(QNetworkAccessManager *network, QUrl baseUrl,
                 const Clock *clock = Clock::system());
    ~CoinbaseHttp();
    CoinbaseHttp(const CoinbaseHttp &) = delete;
    CoinbaseHttp &operator=(const CoinbaseHttp &) = delete;

    // Made on first use by the maker the program installs.
    static CoinbaseHttp *shared();

    // Requests the statistics; the answer is handled later by onStatsResponse.
    void fetch();
    void onStatsResponse(const HttpResponse &response);
    // The entry under the symbol in upper case followed by "-USD".
    std::optional<CoinbaseHttpTicker> ticker(const QString &symbol) const;

    // By product id, e.g. BTC-USD. An ordered map, like the live feed's basket.
    QMap<QString, CoinbaseHttpTicker> tickers;

private:
    std::unique_ptr<HttpClient> m_http;
    QUrl m_baseUrl;
    const Clock *m_clock;
};
