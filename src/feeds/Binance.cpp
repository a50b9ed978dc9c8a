#include "feeds/Binance.h"

#include "platform/ConnectivityMonitor.h"
#include "platform/DispatchTimer.h"
#include "platform/JsonMap.h"
#include "platform/Log.h"
#include "platform/ServiceEndpoints.h"
#include "platform/SharedInstance.h"
#include "platform/WebSocketClient.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

// A JSON value as text, as the log shows it; an absent member reads null.
QString jsonText(const QJsonValue &value) {
    if (value.isUndefined())
        return QStringLiteral("null");
    return QString::fromUtf8(JsonMap::toPrettyText(value));
}

// An element of a subscription list as text: a number gives its digits, anything else but a
// text gives the empty text.
QString elementText(const QJsonValue &value) {
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double number = value.toDouble();
        if (std::trunc(number) == number && std::fabs(number) < 9.0e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    return QString();
}

// Headers written as a map of quoted names to quoted values.
QString headersText(const QMap<QString, QString> &headers) {
    if (headers.isEmpty())
        return QStringLiteral("[:]");
    QStringList pairs;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        pairs.append(Log::quoted(it.key()) + QStringLiteral(": ") + Log::quoted(it.value()));
    return QLatin1Char('[') + pairs.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString pretty(const QJsonObject &object) {
    return QString::fromUtf8(JsonMap::toPrettyText(object));
}

} // namespace

Binance::Binance(Services services)
    : m_services(std::move(services))
    , m_clock(m_services.clock ? m_services.clock : Clock::system()) {
    m_connectivity = std::make_unique<ConnectivityMonitor>(
        m_services.network,
        ServiceEndpoints::join(m_services.apiUrl, QStringLiteral("/api/v3/ping")),
        QStringLiteral("{}"));
    m_connectivity->setConnectedHandler([this] { startChecker(); });
    m_connectivity->setDisconnectedHandler([this] { clearState(); });
    m_connectivity->startNotifier();
}

Binance::~Binance() = default;

Binance *Binance::shared() {
    return SharedInstance<Binance>::get();
}

void Binance::startChecker() {
    if (m_binanceChecker) {
        m_binanceChecker->cancel();
        m_binanceChecker.release()->deleteLater();
    }
    m_binanceChecker = std::make_unique<DispatchTimer>([this] { checkConnection(); });
    m_binanceChecker->schedule(checkerInterval);
}

void Binance::checkConnection() {
    sendListSubscriptions();
    Log::debug(QStringLiteral("Check binance connection... is broken? : ") +
               (isBroken() ? QStringLiteral("true") : QStringLiteral("false")));
    if (isBroken()) {
        Log::debug(QStringLiteral("Binance may broken, try to connect"));
        connect();
    }
}

bool Binance::isBroken() const {
    return !lastMsgTime || *lastMsgTime + silenceLimit < m_clock->now();
}

QUrl Binance::streamAddress() const {
    return ServiceEndpoints::join(m_services.streamUrl, QStringLiteral("/ws/btc") + suffix);
}

void Binance::connect() {
    Log::debug(QStringLiteral("Start Binance connection..."));
    clearState();
    subscribed.append(QStringLiteral("btc") + suffix);
    if (m_socket) {
        // Only the new socket's events may reach the feed from here on.
        m_socket->drop();
        m_socket.release()->deleteLater();
    }
    m_socket = std::make_unique<WebSocketClient>();
    m_socket->setReceiver([this](const WebSocketEvent &event) { handleSocketEvent(event); });
    m_socket->open(streamAddress(), connectTimeout);
}

void Binance::sendListSubscriptions() {
    if (!m_socket)
        return;
    const QJsonObject request{{QStringLiteral("method"), QStringLiteral("LIST_SUBSCRIPTIONS")},
                              {QStringLiteral("id"), LIST_SUBSCRIPTIONS_ID}};
    m_socket->sendText(pretty(request), [] {
        Log::debug(QStringLiteral("send LIST_SUBSCRIPTIONS(id : %1) query to Binance")
                       .arg(LIST_SUBSCRIPTIONS_ID));
    });
}

void Binance::subscribe(const QStringList &symbols) {
    QStringList fresh;
    for (const QString &symbol : symbols) {
        const QString name = symbol.toLower() + suffix;
        if (!subscribed.contains(name) && !fresh.contains(name))
            fresh.append(name);
    }
    if (fresh.isEmpty())
        return;
    if (!m_socket) {
        subscribed.append(fresh);
        return;
    }
    const QJsonObject request{{QStringLiteral("method"), QStringLiteral("SUBSCRIBE")},
                              {QStringLiteral("params"), QJsonArray::fromStringList(fresh)},
                              {QStringLiteral("id"), int(fresh.size())}};
    // A socket still connecting drops the frame: names recorded then would never be asked for
    // again on it.
    if (m_socket->sendText(pretty(request), [fresh] {
            Log::debug(Log::quotedList(fresh) + QStringLiteral(" subscribed"));
        }))
        subscribed.append(fresh);
}

void Binance::subscribeFavorites(const QList<CoinPtr> &coins) {
    QStringList symbols;
    symbols.reserve(coins.size());
    m_favoriteStreams.clear();
    for (const CoinPtr &coin : coins) {
        // No stream name can be formed without a symbol.
        if (coin && coin->symbol) {
            symbols.append(*coin->symbol);
            m_favoriteStreams.insert(coin->symbol->toLower() + suffix);
        }
    }
    subscribe(symbols);
}

void Binance::handleSocketEvent(const WebSocketEvent &event) {
    using Kind = WebSocketEvent::Kind;
    switch (event.kind) {
    case Kind::Connected:
        if (m_services.favoriteCoins) {
            if (Published<QList<CoinPtr>> *favorites = m_services.favoriteCoins()) {
                m_featureCancel = favorites->subscribe(
                    [this](const QList<CoinPtr> &coins) { subscribeFavorites(coins); });
            }
        }
        Log::plain(QStringLiteral("binance websocket is connected: ") + headersText(event.headers));
        break;
    case Kind::Disconnected:
        clearState();
        Log::plain(QStringLiteral("binance websocket is disconnected: ") + event.reason +
                   QStringLiteral(" with code: ") + QString::number(event.code));
        break;
    case Kind::Text:
        handleText(event.text);
        break;
    case Kind::Binary:
        Log::debug(QStringLiteral("Received data: %1 bytes").arg(event.data.size()));
        break;
    case Kind::Pong:
        Log::debug(QStringLiteral("websocket:pong"));
        break;
    case Kind::Ping:
        Log::debug(QStringLiteral("websocket:ping"));
        break;
    case Kind::Error:
        Log::debug(QStringLiteral("websocket:error!"));
        clearState();
        Log::debug(event.error.value_or(QStringLiteral("unknown error")));
        break;
    case Kind::ViabilityChanged:
        Log::debug(QStringLiteral("websocket:viabilityChanged"));
        break;
    case Kind::ReconnectSuggested:
        Log::debug(QStringLiteral("websocket:reconnectSuggested"));
        break;
    case Kind::Cancelled:
        Log::debug(QStringLiteral("websocket:cancelled!"));
        clearState();
        break;
    }
}

void Binance::handleText(const QString &text) {
    const Clock::TimePoint now = m_clock->now();
    lastMsgTime = now;
    const std::optional<QJsonValue> parsed = JsonMap::parseValue(text.toUtf8());
    if (!parsed || !parsed->isObject())
        return;
    const QJsonObject message = parsed->toObject();

    if (message.contains(QStringLiteral("result"))) {
        const QJsonValue id = message.value(QStringLiteral("id"));
        Log::debug(QStringLiteral("Recieve ID:") + jsonText(id));
        if (id.isDouble() && id.toDouble() == LIST_SUBSCRIPTIONS_ID) {
            Log::debug(QStringLiteral("sync subscirbed"));
            QStringList names;
            const QJsonValue result = message.value(QStringLiteral("result"));
            if (result.isArray()) {
                for (const QJsonValue element : result.toArray())
                    names.append(elementText(element));
            }
            subscribed = names;
        }
    }

    const QJsonValue kind = message.value(QStringLiteral("e"));
    if (kind.isString() && kind.toString() == QLatin1String("24hrMiniTicker")) {
        const BinanceMiniTicker ticker = BinanceMiniTicker::fromJson(JsonMap(message), now);
        // A market symbol of 4 characters or fewer names no coin. Only the favourites' streams
        // are kept: a stream sending ever new symbols must not grow the basket without bound.
        // Not only those counted as subscribed: a probe flap or a subscription list that
        // leaves one out clears that count while the stream still runs.
        if (ticker.symbol && !ticker.symbol->isEmpty() &&
            m_favoriteStreams.contains(*ticker.symbol + suffix))
            tickerBasket.insert(*ticker.symbol, ticker);
    }
}

void Binance::clearState() {
    subscribed.clear();
    tickerBasket.clear();
}
