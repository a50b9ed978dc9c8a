#pragma once

#include "feeds/BinanceMiniTicker.h"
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
class QJsonObject;
class QNetworkAccessManager;
class WebSocketClient;
struct WebSocketEvent;

// The live feed: the latest mini-ticker event of every favourite coin from the exchange's
// websocket stream, kept under the coin's lower-case symbol. A probe of the exchange's REST API
// starts a checker that reopens the stream whenever it has been silent for over a minute.
// Everything runs on the main thread.
class Binance final {
public:
    // What the feed reaches outside itself; tests give loopback services and their own clock.
    struct Services {
        QNetworkAccessManager *network = nullptr; // for the probe; none means no probe
        QUrl streamUrl;                           // the stream endpoint, without a path
        QUrl apiUrl;                              // the REST API root
        const Clock *clock = nullptr;             // the system clock when none
        // The published favourites, looked up when a socket connects.
        std::function<Published<QList<CoinPtr>> *()> favoriteCoins;
    };

    // Appended to a lower-case coin symbol, it names the coin's mini-ticker stream against USDT.
    static inline const QString suffix = QStringLiteral("usdt@miniTicker");
    static constexpr int LIST_SUBSCRIPTIONS_ID = 999;
    static constexpr std::chrono::seconds checkerInterval{30};
    static constexpr std::chrono::seconds connectTimeout{5};
    // A stream silent for longer than this counts as broken.
    static constexpr std::chrono::minutes silenceLimit{1};

    explicit Binance(Services services);
    ~Binance();
    Binance(const Binance &) = delete;
    Binance &operator=(const Binance &) = delete;

    // Made on first use by the maker the program installs.
    static Binance *shared();

    void startChecker();
    void checkConnection();
    bool isBroken() const;
    void connect();
    void sendListSubscriptions();
    void subscribe(const QStringList &symbols);
    void subscribeFavorites(const QList<CoinPtr> &coins);
    void handleSocketEvent(const WebSocketEvent &event);

    WebSocketClient *socket() const { return m_socket.get(); }
    DispatchTimer *binanceChecker() const { return m_binanceChecker.get(); }
    ConnectivityMonitor *connectivity() const { return m_connectivity.get(); }

    // Latest event per coin, by lower-case symbol. Read by every display price: an ordered map,
    // since seeded string hashing costs more than a few comparisons.
    QMap<QString, BinanceMiniTicker> tickerBasket;
    // Stream names taken to be subscribed on the current socket, in the order added.
    QStringList subscribed;
    // Arrival of the last text frame on any socket of the feed.
    std::optional<Clock::TimePoint> lastMsgTime;

private:
    void handleText(const QString &text);
    void clearState();
    QUrl streamAddress() const;

    Services m_services;
    const Clock *m_clock;
    std::unique_ptr<WebSocketClient> m_socket;
    std::unique_ptr<DispatchTimer> m_binanceChecker;
    std::unique_ptr<ConnectivityMonitor> m_connectivity;
    Cancellable m_featureCancel;
    // The stream names of the favourites last published.
    QSet<QString> m_favoriteStreams;
};
