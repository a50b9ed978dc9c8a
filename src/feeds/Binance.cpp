/*
 * Configures the generic live feed for Binance's mini-ticker streams and handles the Binance side:
 * subscription requests, the subscription-list query and its reply, socket event logging, and
 * parsing incoming text into the ticker basket. subscribe adds to the base class's subscribed set,
 * and handleText overwrites that set whenever the list reply arrives. Tickers are stored only for
 * symbols isFavorite accepts.
 */
#include "feeds/Binance.h"

#include "platform/JsonMap.h"
#include "platform/Log.h"
#include "platform/ServiceEndpoints.h"
#include "platform/SharedInstance.h"
#include "platform/WebSocketClient.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

// The one stream named when the connection opens, and the path of the stream address.
const QString firstStream = QStringLiteral("btc") + Binance::suffix;

// A JSON value as text, as the log shows it; an absent member reads null.
QString jsonText(const QJsonValue &value) {
    // Lets a missing id log as null instead of the empty text.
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
        // Whole values under 9e15 are exact in a double and fit qint64, so 7.0 gives "7". 1.5
        // gives "1.5", and 1e20 gives its shortest g form.
        if (std::trunc(number) == number && std::fabs(number) < 9.0e15)
            return QString::number(qint64(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    return QString();
}

QString pretty(const QJsonObject &object) {
    return QString::fromUtf8(JsonMap::toPrettyText(object));
}

} // namespace

// The probe asks /api/v3/ping and expects "{}"; the feed opens with firstStream only and has
// clearsOnDisconnect set.
Binance::Binance(Services services)
    : LiveFeed(std::move(services), {.probePath = QStringLiteral("/api/v3/ping"),
                                     .probeText = QStringLiteral("{}"),
                                     .connectTimeout = connectTimeout,
                                     .checkText = QStringLiteral("Check binance connection... "
                                                                 "is broken? : "),
                                     .brokenText = QStringLiteral("Binance may broken, try to "
                                                                  "connect"),
                                     .connectText = QStringLiteral("Start Binance connection..."),
                                     .openingStreams = {firstStream},
                                     .clearsOnDisconnect = true}) {}

Binance::~Binance() = default;

Binance *Binance::shared() {
    return SharedInstance<Binance>::get();
}

QUrl Binance::streamAddress() const {
    // The stream base URL joined with "/ws/" and firstStream, the btc stream.
    return ServiceEndpoints::join(services().streamUrl, QStringLiteral("/ws/") + firstStream);
}

void Binance::sendListSubscriptions() {
    // Without a socket the query is skipped, not queued.
    if (!socket())
        return;
    // The fixed id lets handleText recognise the reply among other results.
    const QJsonObject request{{QStringLiteral("method"), QStringLiteral("LIST_SUBSCRIPTIONS")},
                              {QStringLiteral("id"), LIST_SUBSCRIPTIONS_ID}};
    socket()->sendText(pretty(request), [] {
        Log::debug(QStringLiteral("send LIST_SUBSCRIPTIONS(id : %1) query to Binance")
                       .arg(LIST_SUBSCRIPTIONS_ID));
    });
}

void Binance::subscribe(const QStringList &symbols) {
    // Names are lower-cased with the suffix added, then skipped when already subscribed or already
    // in this batch, so ["BTC", "btc"] yields one name.
    QStringList fresh;
    for (const QString &symbol : symbols) {
        const QString name = symbol.toLower() + suffix;
        if (!subscribed().contains(name) && !fresh.contains(name))
            fresh.append(name);
    }
    if (fresh.isEmpty())
        return;
    // With no socket the names are only recorded as subscribed, and no frame is sent.
    if (!socket()) {
        addSubscribed(fresh);
        return;
    }
    // The id is the batch size, e.g. 2 for two new names.
    const QJsonObject request{{QStringLiteral("method"), QStringLiteral("SUBSCRIBE")},
                              {QStringLiteral("params"), QJsonArray::fromStringList(fresh)},
                              {QStringLiteral("id"), int(fresh.size())}};
    // A socket still connecting drops the frame: names recorded then would never be asked for
    // again on it.
    if (socket()->sendText(pretty(request), [fresh] {
            Log::debug(Log::quotedList(fresh) + QStringLiteral(" subscribed"));
        }))
        addSubscribed(fresh);
}

void Binance::logEvent(const WebSocketEvent &event) const {
    using Kind = WebSocketEvent::Kind;
    switch (event.kind) {
    case Kind::Connected:
        Log::plain(QStringLiteral("binance websocket is connected: ") + headersText(event.headers));
        break;
    case Kind::Disconnected:
        Log::plain(QStringLiteral("binance websocket is disconnected: ") +
                   Log::excerpt(event.reason) + QStringLiteral(" with code: ") +
                   QString::number(event.code));
        break;
    // Text frames are not logged here.
    case Kind::Text:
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
        Log::debug(Log::excerpt(event.error.value_or(QStringLiteral("unknown error"))));
        break;
    case Kind::ViabilityChanged:
        Log::debug(QStringLiteral("websocket:viabilityChanged"));
        break;
    case Kind::ReconnectSuggested:
        Log::debug(QStringLiteral("websocket:reconnectSuggested"));
        break;
    case Kind::Cancelled:
        Log::debug(QStringLiteral("websocket:cancelled!"));
        break;
    }
}

void Binance::handleText(const QString &text, Clock::TimePoint now) {
    const std::optional<QJsonValue> parsed = JsonMap::parseValue(text.toUtf8());
    // Unparseable text and non-object JSON are ignored.
    if (!parsed || !parsed->isObject())
        return;
    const QJsonObject message = parsed->toObject();

    // Any reply with a result logs its id; only the list query's id replaces the subscribed set.
    if (message.contains(QStringLiteral("result"))) {
        const QJsonValue id = message.value(QStringLiteral("id"));
        Log::debug(QStringLiteral("Recieve ID:") + Log::excerpt(jsonText(id)));
        if (id.isDouble() && id.toDouble() == LIST_SUBSCRIPTIONS_ID) {
            Log::debug(QStringLiteral("sync subscirbed"));
            QStringList names;
            const QJsonValue result = message.value(QStringLiteral("result"));
            if (result.isArray()) {
                // Elements that are neither text nor number become empty names.
                for (const QJsonValue element : result.toArray())
                    names.append(elementText(element));
            }
            // Replaces rather than merges, so names the server omits leave the set; a non-array
            // result empties it.
            setSubscribed(names);
        }
    }

    const QJsonValue kind = message.value(QStringLiteral("e"));
    // Only 24hrMiniTicker events reach the basket, and the ticker is parsed with the receive time
    // now.
    if (kind.isString() && kind.toString() == QLatin1String("24hrMiniTicker")) {
        const BinanceMiniTicker ticker = BinanceMiniTicker::fromJson(JsonMap(message), now);
        // A market symbol of 4 characters or fewer names no coin. Only the favourites' streams
        // are kept: a stream sending ever new symbols must not grow the basket without bound.
        // Not only those counted as subscribed: a probe flap or a subscription list that
        // leaves one out clears that count while the stream still runs.
        if (ticker.symbol && !ticker.symbol->isEmpty() && isFavorite(*ticker.symbol))
            m_tickerBasket.insert(*ticker.symbol, ticker);
    }
}
