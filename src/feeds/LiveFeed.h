#pragma once

#include "market/Coin.h"
#include "platform/Cancellable.h"
#include "platform/Clock.h"
#include "platform/Published.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class ConnectivityMonitor;
class DispatchTimer;
class QNetworkAccessManager;
class WebSocketClient;
struct WebSocketEvent;

// A live price feed over an exchange's websocket: the lifecycle every exchange shares. A probe of
// the exchange's REST API starts a 30-second checker that reopens the socket whenever it has been
// silent for over a minute; each socket, once connected, subscribes the favourite coins, again on
// every publication of the favourites. An exchange's class gives its protocol: the stream
// address, the subscribe message, the handling of its messages and its own log texts.
// Everything runs on the main thread.
class LiveFeed {
public:
    // What the feed reaches outside itself; tests give loopback services and their own clock.
    struct Services {
        QNetworkAccessManager *network = nullptr; // for the probe; none means no probe
        QUrl streamUrl;                           // the websocket endpoint
        QUrl apiUrl;                              // the REST API root
        const Clock *clock = nullptr;             // the system clock when none
        // The published favourites, looked up when a socket connects.
        std::function<const PublishedValue<QList<CoinPtr>> *()> favoriteCoins;
    };

    static constexpr std::chrono::seconds checkerInterval{30};
    // A socket silent for longer than this counts as broken.
    static constexpr std::chrono::minutes silenceLimit{1};

    virtual ~LiveFeed();
    LiveFeed(const LiveFeed &) = delete;
    LiveFeed &operator=(const LiveFeed &) = delete;

    void startChecker();
    void checkConnection();
    bool isBroken() const;
    // Opens a new socket in place of the current one, starting afresh.
    void connect();
    // Subscribes the coins' streams not yet subscribed on the current socket.
    virtual void subscribe(const QStringList &symbols) = 0;
    void subscribeFavorites(const QList<CoinPtr> &coins);
    void handleSocketEvent(const WebSocketEvent &event);

    WebSocketClient *socket() const { return m_socket.get(); }
    DispatchTimer *checker() const { return m_checker.get(); }
    ConnectivityMonitor *connectivity() const { return m_connectivity.get(); }
    bool isConnected() const { return m_isConnected; }
    // Streams taken to be subscribed on the current socket, in the order added.
    const QStringList &subscribed() const { return m_subscribed; }
    // Arrival of the last text frame on any socket of the feed.
    const std::optional<Clock::TimePoint> &lastMsgTime() const { return m_lastMsgTime; }

protected:
    // An exchange's fixed parts of the lifecycle.
    struct Setup {
        QString probePath; // below the REST API root
        QString probeText; // what the probe's answer contains when the exchange is up
        std::chrono::seconds connectTimeout{60};
        QString checkText;          // the checker's line, before "true" or "false"
        QString brokenText;         // the checker's line before it reconnects
        QString connectText;        // the line of each new socket
        QStringList openingStreams; // subscribed by the stream address itself
        bool clearsOnDisconnect = true;
    };

    LiveFeed(Services services, Setup setup);

    virtual QUrl streamAddress() const = 0;
    // Runs on each checker tick, before the silence test.
    virtual void beforeCheck() {}
    virtual void handleText(const QString &text, Clock::TimePoint now) = 0;
    // Writes the exchange's log lines of a socket event (text frames excepted).
    virtual void logEvent(const WebSocketEvent &event) const = 0;
    virtual void clearBasket() = 0;

    const Services &services() const { return m_services; }
    void addSubscribed(const QStringList &names) { m_subscribed.append(names); }
    void setSubscribed(QStringList names) { m_subscribed = std::move(names); }
    // Whether a coin of this lower-case symbol is among the favourites last published.
    bool isFavorite(const QString &symbol) const { return m_favoriteSymbols.contains(symbol); }
    // Headers written as a map of quoted names to quoted values.
    static QString headersText(const QMap<QString, QString> &headers);

private:
    void clearState();

    Services m_services;
    Setup m_setup;
    const Clock *m_clock;
    std::unique_ptr<WebSocketClient> m_socket;
    std::unique_ptr<DispatchTimer> m_checker;
    std::unique_ptr<ConnectivityMonitor> m_connectivity;
    Cancellable m_featureCancel;
    QStringList m_subscribed;
    std::optional<Clock::TimePoint> m_lastMsgTime;
    QSet<QString> m_favoriteSymbols;
    bool m_isConnected = false;
};
