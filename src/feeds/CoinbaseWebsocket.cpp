/*
 * Specialises LiveFeed for the exchange's websocket. The base class owns the socket, the
 * reconnection checks and the subscribed list, and calls back here to subscribe, parse text frames
 * and log events. Subscriptions are sent only while connected and are recorded once the send
 * completes. Each ticker message replaces its coin's entry in the basket.
 */
#include "feeds/CoinbaseWebsocket.h"

#include "feeds/CoinbaseSubscribes.h"
#include "platform/JsonMap.h"
#include "platform/Log.h"
#include "platform/SharedInstance.h"
#include "platform/WebSocketClient.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>

// Connectivity is probed at the REST root, and no streams are opened with the address. The basket
// is kept across a plain disconnect; it is cleared by errors, cancellations, reconnects or lost
// connectivity.
CoinbaseWebsocket::CoinbaseWebsocket(Services services)
    : LiveFeed(std::move(services),
               {.probePath = QStringLiteral("/"),
                .probeText = probeText,
                .connectTimeout = connectTimeout,
                .checkText = QStringLiteral("check coinbase connection... is broken? "),
                .brokenText = QStringLiteral("Coinbase may broken, try to connect"),
                .connectText = QStringLiteral("start Coinbase connection..."),
                .openingStreams = {},
                .clearsOnDisconnect = false}) {}

CoinbaseWebsocket::~CoinbaseWebsocket() = default;

CoinbaseWebsocket *CoinbaseWebsocket::shared() {
    return SharedInstance<CoinbaseWebsocket>::get();
}

void CoinbaseWebsocket::subscribe(const QStringList &symbols) {
    if (!socket() || !isConnected())
        return;
    // Ids already recorded are skipped, so repeating the same favourites sends nothing: btc
    // becomes BTC-USD and is dropped if already present.
    QStringList fresh;
    for (const QString &symbol : symbols) {
        const QString id = symbol.toUpper() + QStringLiteral("-USD");
        if (!subscribed().contains(id))
            fresh.append(id);
    }
    if (fresh.isEmpty())
        return;
    const QJsonObject message{{QStringLiteral("type"), QStringLiteral("subscribe")},
                              {QStringLiteral("product_ids"), QJsonArray::fromStringList(fresh)},
                              {QStringLiteral("channels"), QJsonArray{QStringLiteral("ticker")}}};
    // Guards against a reconnect between send and completion: ids sent on a replaced or destroyed
    // socket must not be marked as subscribed on the new one.
    const QPointer<WebSocketClient> sentOn(socket());
    socket()->sendText(QString::fromUtf8(JsonMap::toPrettyText(message)), [this, sentOn, fresh] {
        // Recorded for the socket it went out on only.
        if (!sentOn || sentOn != socket())
            return;
        addSubscribed(fresh);
        Log::debug(QStringLiteral("coinbase: try to subcribte ") + Log::quotedList(fresh));
    });
}

// Only logs. Any state change for these events has already happened in
// LiveFeed::handleSocketEvent, which calls this afterwards.
void CoinbaseWebsocket::logEvent(const WebSocketEvent &event) const {
    using Kind = WebSocketEvent::Kind;
    switch (event.kind) {
    case Kind::Connected:
        Log::plain(QStringLiteral("coinbase:websocket is connected: ") +
                   headersText(event.headers));
        break;
    case Kind::Disconnected:
        Log::plain(QStringLiteral("coinbase:websocket is disconnected: ") +
                   Log::excerpt(event.reason) + QStringLiteral(" with code: ") +
                   QString::number(event.code));
        break;
    case Kind::Binary:
        Log::plain(QStringLiteral("coinbase:Received data: %1").arg(event.data.size()));
        break;
    case Kind::Error:
        Log::debug(QStringLiteral("coinabse error: ") +
                   Log::excerpt(event.error.value_or(QStringLiteral("unknown error"))));
        break;
    case Kind::Cancelled:
        Log::debug(QStringLiteral("coinbase canneled!"));
        break;
    case Kind::Text:
    case Kind::Pong:
    case Kind::Ping:
    case Kind::ViabilityChanged:
    case Kind::ReconnectSuggested:
        break;
    }
}

void CoinbaseWebsocket::handleText(const QString &text, Clock::TimePoint now) {
    const QJsonValue message =
        JsonMap::parseValue(text.toUtf8()).value_or(QJsonValue(QJsonValue::Null));
    const QJsonValue type =
        message.isObject() ? message.toObject().value(QStringLiteral("type")) : QJsonValue();

    // Ticker messages update the basket; the lowered key means product BTC-USD is stored under
    // btc.
    if (type.isString() && type.toString() == QLatin1String("ticker")) {
        const CoinbaseTicker ticker = CoinbaseTicker::fromJson(JsonMap(message), now);
        // Without a product id there is no coin to keep it under.
        if (ticker.symbol && !ticker.symbol->isEmpty())
            m_tickerBasket.insert(ticker.symbol->toLower(), ticker);
        return;
    }
    if (type.isString() && type.toString() == QLatin1String("subscriptions")) {
        Log::debug(QStringLiteral("coinbase:subscribed -> ") +
                   Log::excerpt(CoinbaseSubscribes::fromJson(JsonMap(message)).text()));
        return;
    }
    // Any other message is only logged; unparseable text reaches here as JSON null.
    Log::debug(Log::excerpt(QString::fromUtf8(JsonMap::toPrettyText(message))));
}
