#pragma once

#include "feeds/CoinbaseTicker.h"
#include "market/Coin.h"
#include "platform/Cancellable.h"
#include "platform/Clock.h"
#include "platform/Published.h"

#include <QList>
#include <QMap>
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

// A second live feed, from the exchange's public websocket feed: the latest ticker message of
// every favourite coin's USD product, kept under the coin's lower-case symbol. Nothing starts
// it: the first access of shared() creates and starts it, and from then on it runs by itself
// like the Binance feed (probe, 30-second checker, a minute of silence counts as broken).
// Everything runs on the main thread.
class CoinbaseWebsocket final {
public:
    // What the feed reaches outside itself; tests give loopback services and their own clock.
    struct Services {
        QNetworkAccessManager *network = nullptr; // for the probe; none means no probe
        QUrl feedUrl;                             // the websocket feed endpoint
        QUrl apiUrl;                              // the REST API root, probed at "/"
        const Clock *clock = nullptr;             // the system clock when none
        // The published favourites, looked up when a socket connects.
        std::function<const PublishedValue<QList<CoinPtr>> *()> favoriteCoins;
    };

    // The REST root answers with a one-member object under this key.
    static inline const QString probeText = QStringLiteral(R"({"message":)");
    static constexpr std::chrono::seconds checkerInterval{30};
    static constexpr std::chrono::seconds connectTimeout{60};
    // A feed silent for longer than this counts as broken.
    static constexpr std::chrono::minutes silenceLimit{1};

    explicit CoinbaseWebsocket(Services services);
    ~CoinbaseWebsocket();
    CoinbaseWebsocket(const CoinbaseWebsocket &) = delete;
    CoinbaseWebsocket &operator=(const CoinbaseWebsocket &) = delete;

    // The first access creates the feed (by the maker the program installs) and starts it.
    static CoinbaseWebsocket *shared();

    void startChecker();
    void checkConnection();
    bool isBroken() const;
    void connect();
    // Subscribes the USD products of the symbols not yet subscribed on the current socket, in
    // one message; nothing while not connected.
    void subscribe(const QStringList &symbols);
    void subscribeFavorites(const QList<CoinPtr> &coins);
    void handleSocketEvent(const WebSocketEvent &event);

    WebSocketClient *socket() const { return m_socket.get(); }
    DispatchTimer *coinbaseChecker() const { return m_coinbaseChecker.get(); }
    ConnectivityMonitor *connectivity() const { return m_connectivity.get(); }
    bool isConnected() const { return m_isConnected; }

    // Latest ticker per coin, by lower-case symbol.
    QMap<QString, CoinbaseTicker> tickerBasket;
    // Product ids whose subscribe message went out on the current socket, in the order sent.
    QStringList subscribed;
    // Arrival of the last text frame on any socket of the feed.
    std::optional<Clock::TimePoint> lastMsgTime;

private:
    void handleText(const QString &text);
    void clearState();

    Services m_services;
    const Clock *m_clock;
    std::unique_ptr<WebSocketClient> m_socket;
    std::unique_ptr<DispatchTimer> m_coinbaseChecker;
    std::unique_ptr<ConnectivityMonitor> m_connectivity;
    Cancellable m_featureCancel;
    bool m_isConnected = false;
};
