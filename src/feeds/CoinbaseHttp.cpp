/*
 * Polls the exchange's 24-hour product statistics over HTTP and keeps each product's last price,
 * keyed by product id. fetch sends the request, and onStatsResponse runs when it returns and
 * rebuilds the whole map from an object answer. ticker then reads that map by coin symbol.
 */
#include "feeds/CoinbaseHttp.h"

#include "platform/HttpClient.h"
#include "platform/JsonMap.h"
#include "platform/Log.h"
#include "platform/ServiceEndpoints.h"
#include "platform/SharedInstance.h"

#include <QJsonObject>

CoinbaseHttp::CoinbaseHttp(QNetworkAccessManager *network, QUrl baseUrl, const Clock *clock)
    : m_http(std::make_unique<HttpClient>(network))
    , m_baseUrl(std::move(baseUrl))
    , m_clock(clock ? clock : Clock::system()) {}

CoinbaseHttp::~CoinbaseHttp() = default;

CoinbaseHttp *CoinbaseHttp::shared() {
    return SharedInstance<CoinbaseHttp>::get();
}

void CoinbaseHttp::fetch() {
    m_http->get(ServiceEndpoints::join(m_baseUrl, QStringLiteral("/products/stats")),
                [this](const HttpResponse &response) { onStatsResponse(response); });
}

void CoinbaseHttp::onStatsResponse(const HttpResponse &response) {
    Log::debug(QStringLiteral("Update coins from CoinbaseHttp"));
    // Failed or unparseable answers are logged and leave the previous tickers in place.
    if (!response.ok()) {
        Log::plain(QStringLiteral("Coinbase stats: ") + Log::excerpt(response.error));
        return;
    }
    const std::optional<QJsonValue> body = JsonMap::parseValue(*response.body);
    if (!body) {
        Log::plain(QStringLiteral("Response could not be serialized: the body is not JSON."));
        return;
    }
    // Any other JSON names no products: nothing changes.
    if (!body->isObject())
        return;
    // Exactly the products of this answer: those it no longer names go, so the map never grows
    // past one answer.
    const Clock::TimePoint now = m_clock->now();
    const QJsonObject products = body->toObject();
    QMap<QString, CoinbaseHttpTicker> latest;
    for (auto it = products.begin(); it != products.end(); ++it) {
        const QJsonValue value = it.value();
        if (value.isObject())
            latest.insert(it.key(), CoinbaseHttpTicker::fromJson(JsonMap(value), now));
    }
    // Swapped in whole only after the loop, so readers never see a half-built map; an empty object
    // empties it.
    tickers = std::move(latest);
}

std::optional<CoinbaseHttpTicker> CoinbaseHttp::ticker(const QString &symbol) const {
    // E.g. symbol "btc" looks up "BTC-USD".
    const auto it = tickers.constFind(symbol.toUpper() + QStringLiteral("-USD"));
    if (it == tickers.cend())
        return std::nullopt;
    return *it;
}
