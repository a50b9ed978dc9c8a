/*
 * Base of the exchange websocket feeds. A connectivity monitor starts a periodic checker, which
 * reconnects whenever no text has arrived within the silence limit. connect discards any old
 * socket, clears the state and opens a new socket whose events reach handleSocketEvent. Once
 * connected, favourite-coin changes are passed to the subclass's subscribe. Subclasses supply the
 * address, the parsing, the logging and the basket clearing.
 */
#include "feeds/LiveFeed.h"

#include "platform/ConnectivityMonitor.h"
#include "platform/DispatchTimer.h"
#include "platform/Log.h"
#include "platform/ServiceEndpoints.h"
#include "platform/WebSocketClient.h"

LiveFeed::LiveFeed(Services services, Setup setup)
    : m_services(std::move(services))
    , m_setup(std::move(setup))
    , m_clock(m_services.clock ? m_services.clock : Clock::system()) {
    m_connectivity = std::make_unique<ConnectivityMonitor>(
        m_services.network, ServiceEndpoints::join(m_services.apiUrl, m_setup.probePath),
        m_setup.probeText);
    m_connectivity->setConnectedHandler([this] { startChecker(); });
    // The checker, the socket and its state stay as they are.
    m_connectivity->setDisconnectedHandler([this] { clearState(); });
    m_connectivity->startNotifier();
}

LiveFeed::~LiveFeed() {
    // The exchange's part is gone already: nothing may call into it any more.
    m_connectivity.reset();
    m_checker.reset();
    m_socket.reset();
}

QString LiveFeed::headersText(const QMap<QString, QString> &headers) {
    if (headers.isEmpty())
        return QStringLiteral("[:]");
    QStringList pairs;
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
        pairs.append(Log::quoted(it.key()) + QStringLiteral(": ") + Log::quoted(it.value()));
    return QLatin1Char('[') + Log::excerpt(pairs.join(QStringLiteral(", "))) + QLatin1Char(']');
}

void LiveFeed::startChecker() {
    // At most one checker runs: a new one replaces the last and ticks at once.
    if (m_checker) {
        m_checker->cancel();
        // Cancelled first so it cannot tick again before its deferred deletion.
        m_checker.release()->deleteLater();
    }
    m_checker = std::make_unique<DispatchTimer>([this] { checkConnection(); });
    m_checker->schedule(checkerInterval);
}

void LiveFeed::checkConnection() {
    beforeCheck();
    Log::debug(m_setup.checkText + (isBroken() ? QStringLiteral("true") : QStringLiteral("false")));
    if (isBroken()) {
        Log::debug(m_setup.brokenText);
        connect();
    }
}

bool LiveFeed::isBroken() const {
    // Broken before any text has arrived, or once the last text is older than silenceLimit: with
    // the last text at t and limit L, the feed counts as broken from just after t+L.
    return !m_lastMsgTime || *m_lastMsgTime + silenceLimit < m_clock->now();
}

void LiveFeed::connect() {
    Log::debug(m_setup.connectText);
    // State is cleared first; then the setup's opening streams count as subscribed, since the new
    // socket opens with them.
    clearState();
    m_subscribed.append(m_setup.openingStreams);
    if (m_socket) {
        // Only the new socket's events may reach the feed from here on.
        m_socket->drop();
        m_socket.release()->deleteLater();
    }
    m_socket = std::make_unique<WebSocketClient>();
    m_socket->setReceiver([this](const WebSocketEvent &event) { handleSocketEvent(event); });
    m_socket->open(streamAddress(), m_setup.connectTimeout);
}

void LiveFeed::subscribeFavorites(const QList<CoinPtr> &coins) {
    QStringList symbols;
    symbols.reserve(coins.size());
    // The favourite set is rebuilt on every change, keeping only coins with a non-empty symbol,
    // lower-cased.
    m_favoriteSymbols.clear();
    for (const CoinPtr &coin : coins) {
        // No stream can be named without a symbol.
        if (coin && coin->symbol && !coin->symbol->isEmpty()) {
            symbols.append(*coin->symbol);
            m_favoriteSymbols.insert(coin->symbol->toLower());
        }
    }
    subscribe(symbols);
}

void LiveFeed::handleSocketEvent(const WebSocketEvent &event) {
    using Kind = WebSocketEvent::Kind;
    switch (event.kind) {
    case Kind::Connected:
        m_isConnected = true;
        // Skipped when no favourites source was given.
        if (m_services.favoriteCoins) {
            if (const PublishedValue<QList<CoinPtr>> *favorites = m_services.favoriteCoins()) {
                // The current favourites are subscribed at once, before the log line.
                m_featureCancel = favorites->subscribe(
                    [this](const QList<CoinPtr> &coins) { subscribeFavorites(coins); });
            }
        }
        break;
    case Kind::Disconnected:
        m_isConnected = false;
        if (m_setup.clearsOnDisconnect)
            clearState();
        break;
    case Kind::Text:
        // Any text, parsed or not, counts as life for isBroken. Text events return early, so they
        // are never logged.
        m_lastMsgTime = m_clock->now();
        handleText(event.text, *m_lastMsgTime);
        return;
    case Kind::Error:
    case Kind::Cancelled:
        m_isConnected = false;
        // Errors and cancellations always clear; a plain disconnect clears only when the setup
        // asks for it.
        clearState();
        break;
    case Kind::Binary:
    case Kind::Pong:
    case Kind::Ping:
    case Kind::ViabilityChanged:
    case Kind::ReconnectSuggested:
        break;
    }
    logEvent(event);
}

void LiveFeed::clearState() {
    // Called by connect, by errors and by lost connectivity; the subclass empties its own basket.
    m_subscribed.clear();
    clearBasket();
}
