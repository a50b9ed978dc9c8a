#include "feeds/CoinbaseWebsocket.h"

#include "feeds/CoinbaseSubscribes.h"
#include "platform/ConnectivityMonitor.h"
#include "platform/DispatchTimer.h"
#include "platform/JsonMap.h"
#include "platform/Log.h"
#include "platform/ServiceEndpoints.h"
#include "platform/SharedInstance.h"
#include "platform/WebSocketClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

namespace {

// Headers written as a map of quoted names to quoted values.
QString headersText(const QMap<QString, QString> &headers) {
    if (headers.isEmpty())
        return QStringLiteral("[:]");
    QStringList pairs;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        pairs.append(Log::quoted(it.key()) + QStringLiteral(": ") + Log::quoted(it.value()));
    return QLatin1Char('[') + pairs.join(QStringLiteral(", ")) + QLatin1Char(']');
}

} // namespace

CoinbaseWebsocket::CoinbaseWebsocket(Services services)
    : m_services(std::move(services))
    , m_clock(m_services.clock ? m_services.clock : Clock::system()) {
    m_connectivity = std::make_unique<ConnectivityMonitor>(
        m_services.network, ServiceEndpoints::join(m_services.apiUrl, QStringLiteral("/")),
        probeText);
    m_connectivity->setConnectedHandler([this] { startChecker(); });
    m_connectivity->setDisconnectedHandler([this] { clearState(); });
    m_connectivity->startNotifier();
}

CoinbaseWebsocket::~CoinbaseWebsocket() = default;

CoinbaseWebsocket *CoinbaseWebsocket::shared() {
    return SharedInstance<CoinbaseWebsocket>::get();
}

void CoinbaseWebsocket::startChecker() {
    if (m_coinbaseChecker) {
        m_coinbaseChecker->cancel();
        m_coinbaseChecker.release()->deleteLater();
    }
    m_coinbaseChecker = std::make_unique<DispatchTimer>([this] { checkConnection(); });
    m_coinbaseChecker->schedule(checkerInterval);
}

void CoinbaseWebsocket::checkConnection() {
    Log::debug(QStringLiteral("check coinbase connection... is broken? ") +
               (isBroken() ? QStringLiteral("true") : QStringLiteral("false")));
    if (isBroken()) {
        Log::debug(QStringLiteral("Coinbase may broken, try to connect"));
        connect();
    }
}

bool CoinbaseWebsocket::isBroken() const {
    return !lastMsgTime || *lastMsgTime + silenceLimit < m_clock->now();
}

void CoinbaseWebsocket::connect() {
    Log::debug(QStringLiteral("start Coinbase connection..."));
    clearState();
    if (m_socket) {
        // Only the new socket's events may reach the feed from here on.
        m_socket->drop();
        m_socket.release()->deleteLater();
    }
    m_socket = std::make_unique<WebSocketClient>();
    m_socket->setReceiver([this](const WebSocketEvent &event) { handleSocketEvent(event); });
    m_socket->open(m_services.feedUrl, connectTimeout);
}

void CoinbaseWebsocket::subscribe(const QStringList &symbols) {
    if (!m_socket || !m_isConnected)
        return;
    QStringList fresh;
    for (const QString &symbol : symbols) {
        const QString id = symbol.toUpper() + QStringLiteral("-USD");
        if (!subscribed.contains(id))
            fresh.append(id);
    }
    if (fresh.isEmpty())
        return;
    const QJsonObject message{{QStringLiteral("type"), QStringLiteral("subscribe")},
                              {QStringLiteral("product_ids"), QJsonArray::fromStringList(fresh)},
                              {QStringLiteral("channels"), QJsonArray{QStringLiteral("ticker")}}};
    const QPointer<WebSocketClient> sentOn(m_socket.get());
    m_socket->sendText(QString::fromUtf8(JsonMap::toPrettyText(message)), [this, sentOn, fresh] {
        // Recorded for the socket it went out on only.
        if (!sentOn || sentOn != m_socket.get())
            return;
        subscribed.append(fresh);
        Log::debug(QStringLiteral("coinbase: try to subcribte ") + Log::quotedList(fresh));
    });
}

void CoinbaseWebsocket::subscribeFavorites(const QList<CoinPtr> &coins) {
    QStringList symbols;
    symbols.reserve(coins.size());
    for (const CoinPtr &coin : coins) {
        // No product id can be formed without a symbol.
        if (coin && coin->symbol && !coin->symbol->isEmpty())
            symbols.append(*coin->symbol);
    }
    subscribe(symbols);
}

void CoinbaseWebsocket::handleSocketEvent(const WebSocketEvent &event) {
    using Kind = WebSocketEvent::Kind;
    switch (event.kind) {
    case Kind::Connected:
        m_isConnected = true;
        if (m_services.favoriteCoins) {
            if (const PublishedValue<QList<CoinPtr>> *favorites = m_services.favoriteCoins()) {
                m_featureCancel = favorites->subscribe(
                    [this](const QList<CoinPtr> &coins) { subscribeFavorites(coins); });
            }
        }
        Log::plain(QStringLiteral("coinbase:websocket is connected: ") +
                   headersText(event.headers));
        break;
    case Kind::Disconnected:
        m_isConnected = false;
        Log::plain(QStringLiteral("coinbase:websocket is disconnected: ") + event.reason +
                   QStringLiteral(" with code: ") + QString::number(event.code));
        break;
    case Kind::Text:
        handleText(event.text);
        break;
    case Kind::Binary:
        Log::plain(QStringLiteral("coinbase:Received data: %1").arg(event.data.size()));
        break;
    case Kind::Pong:
    case Kind::Ping:
    case Kind::ViabilityChanged:
    case Kind::ReconnectSuggested:
        break;
    case Kind::Error:
        clearState();
        Log::debug(QStringLiteral("coinabse error: ") +
                   event.error.value_or(QStringLiteral("unknown error")));
        m_isConnected = false;
        break;
    case Kind::Cancelled:
        Log::debug(QStringLiteral("coinbase canneled!"));
        clearState();
        m_isConnected = false;
        break;
    }
}

void CoinbaseWebsocket::handleText(const QString &text) {
    const Clock::TimePoint now = m_clock->now();
    lastMsgTime = now;
    const QJsonValue message =
        JsonMap::parseValue(text.toUtf8()).value_or(QJsonValue(QJsonValue::Null));
    const QJsonValue type =
        message.isObject() ? message.toObject().value(QStringLiteral("type")) : QJsonValue();

    if (type.isString() && type.toString() == QLatin1String("ticker")) {
        const CoinbaseTicker ticker = CoinbaseTicker::fromJson(JsonMap(message), now);
        // Without a product id there is no coin to keep it under.
        if (ticker.symbol && !ticker.symbol->isEmpty())
            tickerBasket.insert(ticker.symbol->toLower(), ticker);
        return;
    }
    if (type.isString() && type.toString() == QLatin1String("subscriptions")) {
        Log::debug(QStringLiteral("coinbase:subscribed -> ") +
                   CoinbaseSubscribes::fromJson(JsonMap(message)).text());
        return;
    }
    Log::debug(QString::fromUtf8(JsonMap::toPrettyText(message)));
}

void CoinbaseWebsocket::clearState() {
    subscribed.clear();
    tickerBasket.clear();
}
