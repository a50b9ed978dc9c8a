/*
 * Tests the two live price feeds, Binance and CoinbaseWebsocket, through the LiveFeed interface
 * they share. makeFeed() builds a feed with injected services: a FakeHttpService answering the
 * reachability probe, a FakeLiveFeed websocket server, a ManualClock and the published favourite
 * coins. A probe success starts a checker timer that judges from the last text frame's age whether
 * to reconnect. Connecting subscribes the favourites, and price frames for favourites fill a
 * basket keyed by lower-case symbol. Tests push frames or inject socket events, then check the
 * basket, the subscribed list, the last-message time and the captured log; time moves only when a
 * test advances the clock.
 */
#include "FakeHttpService.h"
#include "FakeLiveFeed.h"
#include "LogCapture.h"
#include "ManualClock.h"
#include "TestEnvironment.h"
#include "app/ProductionServices.h"
#include "feeds/Binance.h"
#include "feeds/CoinbaseWebsocket.h"
#include "market/DataCenter.h"
#include "platform/ConnectivityMonitor.h"
#include "platform/DispatchTimer.h"
#include "platform/WebSocketClient.h"
#include "settings/SettingsKeys.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Which feed a table row builds; it is declared as a metatype below so that QFETCH can read it.
enum class Feed { Binance, Coinbase };

// The Binance socket's path carries this stream, so it counts as subscribed from connecting on and
// never appears in a SUBSCRIBE request.
const QString btcStream = QStringLiteral("btcusdt@miniTicker");

// The symbol is used as given; tests pass lower case, which is what the Binance feed makes of any
// case.
QString stream(const QString &symbol) {
    return symbol + QStringLiteral("usdt@miniTicker");
}

// Debug output reaches the log quoted, so expected lines go through the same Log::quoted(); lines
// built without it, such as connectedLine(), are logged bare.
QString debugLine(const QString &text) {
    return Log::quoted(text);
}

// What each exchange's probe asks and what answers it when the exchange is up.
QString probePath(Feed exchange) {
    return exchange == Feed::Binance ? QStringLiteral("/api/v3/ping") : QStringLiteral("/");
}

// The Coinbase probe also checks the body: a 200 carrying another message counts as unreachable
// (see unreachableExchangeStartsNoChecker).
QByteArray probeAnswer(Feed exchange) {
    return exchange == Feed::Binance
               ? QByteArray("{}")
               : QByteArray(R"({"message":"Welcome to the Coinbase Exchange API"})");
}

QString connectedLine(Feed exchange) {
    return exchange == Feed::Binance ? QStringLiteral("binance websocket is connected: [:]")
                                     : QStringLiteral("coinbase:websocket is connected: [:]");
}

// broken is the checker's verdict; the two feeds word the line differently, down to the capital
// letter and the colon.
QString checkLine(Feed exchange, bool broken) {
    const QString answer = broken ? QStringLiteral("true") : QStringLiteral("false");
    return debugLine(exchange == Feed::Binance
                         ? QStringLiteral("Check binance connection... is broken? : ") + answer
                         : QStringLiteral("check coinbase connection... is broken? ") + answer);
}

QString brokenLine(Feed exchange) {
    return debugLine(exchange == Feed::Binance
                         ? QStringLiteral("Binance may broken, try to connect")
                         : QStringLiteral("Coinbase may broken, try to connect"));
}

QString connectLine(Feed exchange) {
    return debugLine(exchange == Feed::Binance ? QStringLiteral("Start Binance connection...")
                                               : QStringLiteral("start Coinbase connection..."));
}

// An event of the coin with this symbol, as the exchange sends it.
QString priceFrame(Feed exchange, const QString &symbol, const QString &price) {
    // Binance's market symbol is the upper-case coin followed by USDT, with the price under "c".
    // Coinbase's product is the upper-case coin followed by -USD, with the price under "price".
    if (exchange == Feed::Binance)
        return QStringLiteral(R"({"e": "24hrMiniTicker", "s": "%1USDT", "c": "%2"})")
            .arg(symbol.toUpper(), price);
    return QStringLiteral(R"({"type": "ticker", "product_id": "%1-USD", "price": "%2"})")
        .arg(symbol.toUpper(), price);
}

// Favourite coins with the given symbols; an empty symbol makes a coin without one.
QList<CoinPtr> coins(const QStringList &symbols) {
    // Each coin gets the id "id-" plus its symbol, so ids are distinct except for repeated
    // symbols.
    QList<CoinPtr> out;
    for (const QString &symbol : symbols) {
        auto coin = std::make_shared<Coin>();
        coin->id = QStringLiteral("id-") + symbol;
        if (!symbol.isEmpty())
            coin->symbol = symbol;
        out.append(coin);
    }
    return out;
}

// toString() gives an empty text for non-text elements, so numbers, booleans and null come out
// empty here.
QStringList strings(const QJsonValue &array) {
    QStringList out;
    for (const QJsonValue v : array.toArray())
        out.append(v.toString());
    return out;
}

QStringList params(const QJsonObject &request) {
    return strings(request.value(QStringLiteral("params")));
}

QStringList productIds(const QJsonObject &message) {
    return strings(message.value(QStringLiteral("product_ids")));
}

// An event of the given kind with every other member left at its default; tests fill in the rest
// as needed.
WebSocketEvent socketEvent(WebSocketEvent::Kind kind) {
    WebSocketEvent e;
    e.kind = kind;
    return e;
}

// Called inside a _data() function, before any rows are added.
void addExchangeColumn() {
    QTest::addColumn<Feed>("exchange");
}

// A row for each feed.
void bothFeeds() {
    addExchangeColumn();
    QTest::newRow("binance") << Feed::Binance;
    QTest::newRow("coinbase") << Feed::Coinbase;
}

} // namespace

// Lets Feed go into QTest data columns and be read with QFETCH.
Q_DECLARE_METATYPE(Feed)

// Both live feeds share one lifecycle; each has its protocol. The lifecycle's tests run for both
// exchanges, one table row each.
class TestLiveFeed : public QObject {
    Q_OBJECT

private:
    // Builds one feed and records it both as the LiveFeed and as its concrete type, for the
    // basket. A 404 from the fake is taken as "no reply set yet", so a test that set its own probe
    // reply, such as a 503, keeps it. withProbe false passes no network manager, and the feed then
    // waits for connect(); true lets the probe and the checker start it.
    void makeFeed(Feed exchange, bool withProbe) {
        m_exchange = exchange;
        // The exchange is up unless the test has said otherwise.
        if (m_api->reply(probePath(exchange)).status == 404)
            m_api->setReply(probePath(exchange), 200, probeAnswer(exchange));
        LiveFeed::Services services;
        // Without a network manager no probe can run.
        services.network = withProbe ? &m_network : nullptr;
        services.streamUrl = m_fake->baseUrl();
        services.apiUrl = m_api->baseUrl();
        services.clock = &m_clock;
        services.favoriteCoins = [this] { return &m_favorites; };
        // Cleared first, so basketKeys() and basketPrice() never look at the concrete pointer of a
        // feed made earlier.
        m_binance = nullptr;
        m_coinbase = nullptr;
        if (exchange == Feed::Binance) {
            auto feed = std::make_unique<Binance>(services);
            m_binance = feed.get();
            m_feed = std::move(feed);
        } else {
            auto feed = std::make_unique<CoinbaseWebsocket>(services);
            m_coinbase = feed.get();
            m_feed = std::move(feed);
        }
    }

    // Needs makeFeed() to have run, since one of the two concrete pointers must be set.
    QStringList basketKeys() const {
        return m_binance ? m_binance->tickerBasket().keys() : m_coinbase->tickerBasket().keys();
    }

    // The basket's price of the coin, if it holds one.
    std::optional<QString> basketPrice(const QString &symbol) const {
        // close for Binance and price for Coinbase; both are empty when the symbol is not in the
        // basket.
        if (m_binance)
            return m_binance->tickerBasket().value(symbol).close;
        return m_coinbase->tickerBasket().value(symbol).price;
    }

    // Opens a socket to the fake and waits until it is connected and the favourites went out.
    void connectFeed() {
        // The counts are taken before connecting, so waiting for one more works on a reconnect as
        // well.
        const int connectedBefore = m_log->count(connectedLine(m_exchange));
        const int connections = m_fake->connectionCount();
        m_feed->connect();
        QTRY_COMPARE(m_fake->connectionCount(), connections + 1);
        QTRY_COMPARE(m_log->count(connectedLine(m_exchange)), connectedBefore + 1);
    }

    // Sends a text frame from the fake and waits until the feed has handled it.
    void pushText(const QString &text) {
        // The clock moves first, so lastMsgTime() reaching the new now marks a text frame handled
        // after the advance.
        m_clock.advance(1s);
        m_fake->sendText(text);
        QTRY_VERIFY(m_feed->lastMsgTime() == m_clock.now());
    }

    // A socket carrying the favourite eth, with its price in the basket.
    void connectWithPrice() {
        // eth only: the Binance socket still carries btc through its path, and eth is the one
        // stream it asks for.
        m_favorites.set(coins({"eth"}));
        m_fake->setAnswerSubscriptions(false);
        connectFeed();
        // Waits until eth counts as subscribed, that is, until its subscription has gone out on
        // the live socket.
        QTRY_VERIFY(
            !m_feed->subscribed().isEmpty() &&
            m_feed->subscribed().last().startsWith(QStringLiteral("eth"), Qt::CaseInsensitive));
        // For Binance the reply to the SUBSCRIBE (id 1, one stream) is awaited first, so that
        // reply cannot be the frame pushText() takes as the price's.
        if (m_exchange == Feed::Binance)
            waitForAnswer(1);
        pushText(priceFrame(m_exchange, "eth", "3100.5"));
        QCOMPARE(basketKeys(), QStringList{"eth"});
    }

    // Waits until the Binance feed has the fake's answer to the request with this id.
    void waitForAnswer(int id) {
        // The feed logs each reply's id; once this line is logged, the reply has been handled.
        QTRY_VERIFY(m_log->contains(debugLine(QStringLiteral("Recieve ID:%1").arg(id))));
    }

    // Waits until the fake has the checker's list request; frames go in order on one socket, so
    // whatever was sent before it has arrived too.
    void flushBinanceFrames() {
        const qsizetype before = m_fake->requests(QStringLiteral("LIST_SUBSCRIPTIONS")).size();
        m_binance->sendListSubscriptions();
        QTRY_COMPARE(m_fake->requests(QStringLiteral("LIST_SUBSCRIPTIONS")).size(), before + 1);
    }

    // Subscribes a symbol of its own and waits until the fake has it.
    void flushCoinbaseFrames(const QString &marker) {
        m_coinbase->subscribe({marker});
        // The marker's product id comes out upper-case with -USD, for example XRP-USD from xrp.
        const QStringList expected{marker.toUpper() + QStringLiteral("-USD")};
        QTRY_VERIFY(!m_fake->subscribeMessages().isEmpty() &&
                    productIds(m_fake->subscribeMessages().last()) == expected);
    }

    QNetworkAccessManager m_network;
    std::unique_ptr<FakeHttpService> m_api;
    // The websocket server both feeds connect to; it records connections, frames and subscription
    // requests.
    std::unique_ptr<FakeLiveFeed> m_fake;
    // Setting it publishes new favourites to the feed, which acts on them at once (see the
    // republication tests).
    Published<QList<CoinPtr>> m_favorites;
    ManualClock m_clock;
    std::unique_ptr<LogCapture> m_log;
    Feed m_exchange = Feed::Binance;
    // Owns the feed; m_binance or m_coinbase point into it without owning it and are cleared
    // before it is reset.
    std::unique_ptr<LiveFeed> m_feed;
    Binance *m_binance = nullptr;
    CoinbaseWebsocket *m_coinbase = nullptr;

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateSettings(); }

    // A fresh log capture, fake API and fake stream server for each test; the favourites are
    // emptied, so a feed sees none unless the test sets them before makeFeed().
    void init() {
        m_log = std::make_unique<LogCapture>();
        m_api = std::make_unique<FakeHttpService>();
        QVERIFY(m_api->start());
        m_fake = std::make_unique<FakeLiveFeed>();
        QVERIFY(m_fake->start());
        m_favorites.set({});
    }

    void cleanup() {
        m_binance = nullptr;
        m_coinbase = nullptr;
        // The feed is destroyed before the servers it is connected to.
        m_feed.reset();
        m_fake.reset();
        m_api.reset();
        m_log.reset();
    }

    // -- The lifecycle both feeds share.

    void firstCheckerTickConnects_data() {
        addExchangeColumn();
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("binance") << Feed::Binance << QStringList{"/ws/" + btcStream};
        QTest::newRow("coinbase") << Feed::Coinbase << QStringList();
    }
    // With the probe on, the checker's first tick runs at once. No frame has come yet, so it logs
    // broken, then the broken line and the connect line, in that order, and a socket opens.
    // Binance asks only for the btc stream's path; Coinbase rows leave paths empty, so that path
    // is not compared. The checker then stays active with a 30-second interval.
    void firstCheckerTickConnects() {
        QFETCH(Feed, exchange);
        QFETCH(QStringList, paths);
        makeFeed(exchange, true);
        QTRY_COMPARE(m_fake->connectionCount(), 1);
        QCOMPARE(m_api->requestCount(probePath(exchange)), 1);
        if (!paths.isEmpty())
            QCOMPARE(m_fake->paths(), paths);
        QVERIFY(m_feed->checker());
        QVERIFY(m_feed->checker()->isActive());
        QCOMPARE(m_feed->checker()->interval(), std::chrono::milliseconds(30s));
        const QStringList expected{checkLine(exchange, true), brokenLine(exchange),
                                   connectLine(exchange)};
        QCOMPARE(m_log->lines().mid(0, 3), expected);
        QTRY_VERIFY(m_log->contains(connectedLine(exchange)));
        QVERIFY(m_feed->isConnected());
    }

    void unreachableExchangeStartsNoChecker_data() {
        addExchangeColumn();
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("binance: server error") << Feed::Binance << 503 << QByteArray("down");
        QTest::newRow("coinbase: server error") << Feed::Coinbase << 503 << QByteArray("down");
        QTest::newRow("coinbase: another answer")
            << Feed::Coinbase << 200 << QByteArray(R"({"msg":"hi"})");
    }
    // A failing probe emits disconnected and starts neither checker nor socket; for Coinbase a 200
    // with a different body fails as well.
    void unreachableExchangeStartsNoChecker() {
        QFETCH(Feed, exchange);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_api->setReply(probePath(exchange), status, body);
        makeFeed(exchange, true);
        QSignalSpy disconnected(m_feed->connectivity(), &ConnectivityMonitor::disconnected);
        QTRY_COMPARE(disconnected.size(), 1);
        QVERIFY(!m_feed->checker());
        QVERIFY(!m_feed->socket());
        QCOMPARE(m_fake->connectionCount(), 0);
    }

    void probeFlapEmptiesTheFeedAndRestartsTheChecker_data() { bothFeeds(); }
    void probeFlapEmptiesTheFeedAndRestartsTheChecker() {
        QFETCH(Feed, exchange);
        m_favorites.set(coins({"btc", "eth"}));
        makeFeed(exchange, true);
        QTRY_VERIFY(m_log->contains(connectedLine(exchange)));
        QTRY_COMPARE(m_feed->subscribed().size(), 2);
        pushText(priceFrame(exchange, "eth", "3100.5"));
        QCOMPARE(basketKeys(), QStringList{"eth"});
        // Kept to show that the unreachable probe leaves this checker in place and that the
        // reachable one replaces it.
        DispatchTimer *checker = m_feed->checker();

        // Unreachable: the basket and the subscriptions go; socket and checker stay.
        QSignalSpy disconnected(m_feed->connectivity(), &ConnectivityMonitor::disconnected);
        m_api->setReply(probePath(exchange), 503, "down");
        m_feed->connectivity()->checkConnectivity();
        QTRY_COMPARE(disconnected.size(), 1);
        QVERIFY(basketKeys().isEmpty());
        QVERIFY(m_feed->subscribed().isEmpty());
        QVERIFY(m_feed->socket());
        QVERIFY(m_feed->isConnected());
        QCOMPARE(m_feed->checker(), checker);
        QVERIFY(checker->isActive());

        // Reachable again: a new checker ticks at once; the socket is not silent, so it stays.
        m_log->clear();
        m_api->setReply(probePath(exchange), 200, probeAnswer(exchange));
        m_feed->connectivity()->checkConnectivity();
        // Not broken: the eth frame pushed earlier is younger than a minute, so no second
        // connection opens.
        QTRY_VERIFY(m_log->contains(checkLine(exchange, false)));
        QVERIFY(m_feed->checker() != checker);
        QCOMPARE(m_fake->connectionCount(), 1);
        if (exchange == Feed::Binance) {
            // Its subscription list is asked for, and the answer restores the count.
            QTRY_COMPARE(m_fake->requests("LIST_SUBSCRIPTIONS").size(), 1);
            // The list that comes back holds the path's btc stream and eth.
            QTRY_COMPARE(m_feed->subscribed(), (QStringList{btcStream, stream("eth")}));
        }
    }

    void connectStartsAfresh_data() {
        addExchangeColumn();
        QTest::addColumn<QStringList>("subscribed");
        QTest::newRow("binance") << Feed::Binance << QStringList{btcStream};
        QTest::newRow("coinbase") << Feed::Coinbase << QStringList();
    }
    // connect() resets the feed at once, before the new socket is up. subscribed goes back to the
    // path's btc stream for Binance and to nothing for Coinbase, and the basket empties.
    // lastMsgTime keeps the old frame's time, and only the connect line is logged.
    void connectStartsAfresh() {
        QFETCH(Feed, exchange);
        QFETCH(QStringList, subscribed);
        makeFeed(exchange, false);
        connectWithPrice();
        const std::optional<Clock::TimePoint> lastFrame = m_feed->lastMsgTime();
        // Five minutes later, so a refreshed lastMsgTime would differ from the kept one.
        m_clock.advance(5min);
        m_log->clear();
        m_feed->connect();
        QCOMPARE(m_feed->subscribed(), subscribed);
        QVERIFY(basketKeys().isEmpty());
        QVERIFY(m_feed->lastMsgTime() == lastFrame);
        QCOMPARE(m_log->lines(), QStringList{connectLine(exchange)});
        QTRY_COMPARE(m_fake->connectionCount(), 2);
    }

    // Rows on the boundary. With no frame yet the feed is broken; after 10 s or exactly 60 s it is
    // not; after 60001 ms it is. Broken means silent for strictly more than a minute.
    void brokenAfterAMinuteOfSilence_data() {
        addExchangeColumn();
        QTest::addColumn<std::optional<std::chrono::milliseconds>>("age");
        QTest::addColumn<bool>("broken");
        for (const Feed exchange : {Feed::Binance, Feed::Coinbase}) {
            const char *name = exchange == Feed::Binance ? "binance" : "coinbase";
            QTest::addRow("%s: no frame yet", name)
                << exchange << std::optional<std::chrono::milliseconds>() << true;
            QTest::addRow("%s: 10 s", name)
                << exchange << std::optional<std::chrono::milliseconds>(10s) << false;
            QTest::addRow("%s: exactly a minute", name)
                << exchange << std::optional<std::chrono::milliseconds>(60s) << false;
            QTest::addRow("%s: a minute and a moment", name)
                << exchange << std::optional<std::chrono::milliseconds>(60001ms) << true;
        }
    }
    void brokenAfterAMinuteOfSilence() {
        QFETCH(Feed, exchange);
        QFETCH(std::optional<std::chrono::milliseconds>, age);
        QFETCH(bool, broken);
        makeFeed(exchange, false);
        // A text frame handed straight to the feed sets lastMsgTime to now; the clock then moves
        // by the age.
        if (age) {
            WebSocketEvent frame = socketEvent(WebSocketEvent::Kind::Text);
            frame.text = QStringLiteral("{}");
            m_feed->handleSocketEvent(frame);
            m_clock.advance(*age);
        }
        QCOMPARE(m_feed->isBroken(), broken);
    }

    void nonJsonFrameRefreshesLastMsgTime_data() { bothFeeds(); }
    // Any text frame counts as life, even one that does not parse, though it puts nothing in the
    // basket.
    void nonJsonFrameRefreshesLastMsgTime() {
        QFETCH(Feed, exchange);
        makeFeed(exchange, false);
        connectFeed();
        m_clock.advance(42s);
        m_fake->sendText("\x01 not json at all");
        QTRY_VERIFY(m_feed->lastMsgTime() == m_clock.now());
        QVERIFY(basketKeys().isEmpty());
    }

    // Rows for losing the socket. A Binance closing handshake empties the basket and the
    // subscriptions, while a Coinbase one keeps them; a dropped connection empties them for both
    // feeds. logged is the start of the first line written.
    void socketLoss_data() {
        addExchangeColumn();
        QTest::addColumn<bool>("handshake");
        QTest::addColumn<bool>("emptied");
        QTest::addColumn<QString>("logged");
        QTest::newRow("binance: closing handshake")
            << Feed::Binance << true << true
            << "binance websocket is disconnected: bye with code: 1001";
        QTest::newRow("binance: dropped connection")
            << Feed::Binance << false << true << debugLine("websocket:error!");
        QTest::newRow("coinbase: closing handshake")
            << Feed::Coinbase << true << false
            << "coinbase:websocket is disconnected: bye with code: 1001";
        QTest::newRow("coinbase: dropped connection")
            << Feed::Coinbase << false << true << "\"coinabse error: ";
    }
    void socketLoss() {
        QFETCH(Feed, exchange);
        QFETCH(bool, handshake);
        QFETCH(bool, emptied);
        QFETCH(QString, logged);
        makeFeed(exchange, false);
        // connectWithPrice() leaves eth both in the basket and subscribed, so whether they are
        // emptied can be seen.
        connectWithPrice();
        m_log->clear();

        if (handshake)
            m_fake->closeLatest(QWebSocketProtocol::CloseCodeGoingAway, "bye");
        else
            m_fake->abortLatest();
        QTRY_VERIFY(!m_feed->isConnected());
        QCOMPARE(basketKeys().isEmpty(), emptied);
        QCOMPARE(m_feed->subscribed().isEmpty(), emptied);
        QVERIFY(!m_log->lines().isEmpty());
        QVERIFY2(m_log->lines().first().startsWith(logged), qPrintable(m_log->lines().first()));
        // One report per loss: a line, or the error's two.
        const int lines = exchange == Feed::Binance && !handshake ? 2 : 1;
        QCOMPARE(m_log->lines().size(), lines);
        // The socket object stays after a loss; only its state is disconnected.
        QVERIFY(m_feed->socket());
    }

    // Rows for events injected with handleSocketEvent(). Error and Cancelled empty the basket and
    // the subscriptions and leave the feed disconnected. Binary logs its byte count. For Binance,
    // ping, pong, viability and reconnect-suggested events are only logged, while Coinbase logs
    // nothing for them.
    void injectedEvents_data() {
        addExchangeColumn();
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<bool>("emptied");
        using Kind = WebSocketEvent::Kind;
        const Feed b = Feed::Binance;
        const Feed c = Feed::Coinbase;
        QTest::newRow("binance: error")
            << b << int(Kind::Error)
            << QStringList{debugLine("websocket:error!"), debugLine("boom")} << true;
        QTest::newRow("binance: cancelled")
            << b << int(Kind::Cancelled) << QStringList{debugLine("websocket:cancelled!")} << true;
        QTest::newRow("binance: binary")
            << b << int(Kind::Binary) << QStringList{debugLine("Received data: 3 bytes")} << false;
        QTest::newRow("binance: pong")
            << b << int(Kind::Pong) << QStringList{debugLine("websocket:pong")} << false;
        QTest::newRow("binance: ping")
            << b << int(Kind::Ping) << QStringList{debugLine("websocket:ping")} << false;
        QTest::newRow("binance: viability")
            << b << int(Kind::ViabilityChanged)
            << QStringList{debugLine("websocket:viabilityChanged")} << false;
        QTest::newRow("binance: reconnect suggested")
            << b << int(Kind::ReconnectSuggested)
            << QStringList{debugLine("websocket:reconnectSuggested")} << false;
        QTest::newRow("coinbase: error")
            << c << int(Kind::Error) << QStringList{debugLine("coinabse error: boom")} << true;
        QTest::newRow("coinbase: cancelled")
            << c << int(Kind::Cancelled) << QStringList{debugLine("coinbase canneled!")} << true;
        QTest::newRow("coinbase: binary")
            << c << int(Kind::Binary) << QStringList{"coinbase:Received data: 3"} << false;
        QTest::newRow("coinbase: ping") << c << int(Kind::Ping) << QStringList{} << false;
        QTest::newRow("coinbase: pong") << c << int(Kind::Pong) << QStringList{} << false;
        QTest::newRow("coinbase: viability")
            << c << int(Kind::ViabilityChanged) << QStringList{} << false;
        QTest::newRow("coinbase: reconnect suggested")
            << c << int(Kind::ReconnectSuggested) << QStringList{} << false;
    }
    void injectedEvents() {
        QFETCH(Feed, exchange);
        QFETCH(int, kind);
        QFETCH(QStringList, logged);
        QFETCH(bool, emptied);
        makeFeed(exchange, false);
        connectWithPrice();
        const std::optional<Clock::TimePoint> lastFrame = m_feed->lastMsgTime();
        m_clock.advance(1s);
        m_log->clear();

        // Every member is filled, so each kind finds what it reads: the error text "boom", three
        // bytes of data, and the flag.
        WebSocketEvent event = socketEvent(WebSocketEvent::Kind(kind));
        event.error = QStringLiteral("boom");
        event.data = "abc";
        event.flag = true;
        m_feed->handleSocketEvent(event);
        QCOMPARE(m_log->lines(), logged);
        QCOMPARE(basketKeys().isEmpty(), emptied);
        QCOMPARE(m_feed->subscribed().isEmpty(), emptied);
        QCOMPARE(m_feed->isConnected(), !emptied);
        // No non-text event touches lastMsgTime, even though the clock has moved a second.
        QVERIFY(m_feed->lastMsgTime() == lastFrame);
    }

    // A 100 MB frame froze the program for seconds, and the price it carried was shown.
    void oversizedPriceFrameIsRefused_data() { bothFeeds(); }
    // A frame padded with maximumIncomingSize filler characters exceeds the client's limit. The
    // socket closes and the fake counts no open connection, the frame's price of 9999 is not
    // stored, and lastMsgTime keeps the earlier frame's time.
    void oversizedPriceFrameIsRefused() {
        QFETCH(Feed, exchange);
        makeFeed(exchange, false);
        connectWithPrice();
        const std::optional<Clock::TimePoint> lastFrame = m_feed->lastMsgTime();
        QString frame = priceFrame(exchange, "eth", "9999");
        frame.insert(1, QStringLiteral(R"("pad": "%1", )")
                            .arg(QString(qsizetype(WebSocketClient::maximumIncomingSize),
                                         QLatin1Char('x'))));
        m_clock.advance(1s);
        m_fake->sendText(frame);
        QTRY_VERIFY(!m_feed->isConnected());
        QTRY_COMPARE(m_fake->openConnectionCount(), 0);
        QVERIFY(basketPrice("eth") != QStringLiteral("9999"));
        QVERIFY(m_feed->lastMsgTime() == lastFrame);
    }

    // Outside text went into the log whole: a 30 MB id made one 30 MB line.
    void longOutsideTextIsLoggedCut_data() {
        // Rows: a Binance reply whose id is a 500000-character text, and a Coinbase error message
        // of that length. start is the beginning of the line each one produces, escaped as
        // Log::quoted writes it.
        addExchangeColumn();
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("start");
        const QString long_ = QString(500000, QLatin1Char('7'));
        QTest::newRow("binance answer id")
            << Feed::Binance << QStringLiteral(R"({"result": null, "id": "%1"})").arg(long_)
            << QStringLiteral("\"Recieve ID:\\\"777");
        QTest::newRow("coinbase message")
            << Feed::Coinbase << QStringLiteral(R"({"type": "error", "message": "%1"})").arg(long_)
            << QStringLiteral("\"{\\n");
    }
    // The matching line must be under 500 characters and contain an ellipsis where it was cut, and
    // no captured line may reach 500.
    void longOutsideTextIsLoggedCut() {
        QFETCH(Feed, exchange);
        QFETCH(QString, frame);
        QFETCH(QString, start);
        makeFeed(exchange, false);
        connectFeed();
        m_log->clear();
        pushText(frame);
        const auto line = std::find_if(m_log->lines().cbegin(), m_log->lines().cend(),
                                       [&](const QString &l) { return l.startsWith(start); });
        QVERIFY2(line != m_log->lines().cend(), qPrintable(m_log->lines().join('\n').left(2000)));
        QVERIFY2(line->size() < 500, qPrintable(line->left(600)));
        QVERIFY(line->contains(QStringLiteral("…")));
        for (const QString &l : m_log->lines())
            QVERIFY(l.size() < 500);
    }

    void binaryFrameIsLoggedOnly_data() {
        addExchangeColumn();
        QTest::addColumn<QString>("logged");
        QTest::newRow("binance") << Feed::Binance << debugLine("Received data: 5 bytes");
        QTest::newRow("coinbase") << Feed::Coinbase << "coinbase:Received data: 5";
    }
    // A binary frame is logged by its size, 5 bytes here, but unlike text it does not set
    // lastMsgTime.
    void binaryFrameIsLoggedOnly() {
        QFETCH(Feed, exchange);
        QFETCH(QString, logged);
        makeFeed(exchange, false);
        connectFeed();
        m_fake->sendBinary(QByteArray(5, 'x'));
        QTRY_VERIFY(m_log->contains(logged));
        QVERIFY(!m_feed->lastMsgTime());
    }

    void droppedSocketNeverReachesTheFeed_data() {
        addExchangeColumn();
        QTest::addColumn<QStringList>("lossLines");
        QTest::newRow("binance") << Feed::Binance
                                 << QStringList{"binance websocket is disconnected",
                                                debugLine("websocket:error!")};
        QTest::newRow("coinbase") << Feed::Coinbase
                                  << QStringList{"coinbase:websocket is disconnected",
                                                 "\"coinabse error"};
    }
    // Connecting again replaces the socket, and the first socket's closing must report nothing to
    // the feed. No disconnect or error line is logged, and the feed stays connected, with the new
    // socket's price in its basket.
    void droppedSocketNeverReachesTheFeed() {
        QFETCH(Feed, exchange);
        QFETCH(QStringList, lossLines);
        m_favorites.set(coins({"btc", "eth"}));
        makeFeed(exchange, false);
        connectFeed();
        QTRY_COMPARE(m_feed->subscribed().size(), 2);
        WebSocketClient *first = m_feed->socket();

        connectFeed();
        QVERIFY(m_feed->socket() != first);
        QTRY_COMPARE(m_feed->subscribed().size(), 2);
        // The old socket's end reaches nobody. The answer to the new socket's subscription may
        // come after the price has been sent, and be the message pushText() waits for.
        pushText(priceFrame(exchange, "eth", "1"));
        // A waiting compare, because the price may be handled after the subscription answer that
        // pushText() stopped on.
        QTRY_COMPARE(basketKeys(), QStringList{"eth"});
        for (const QString &line : m_log->lines()) {
            for (const QString &loss : lossLines)
                QVERIFY2(!line.startsWith(loss), qPrintable(line));
        }
        QVERIFY(m_feed->isConnected());
    }

    void unverifiedPeerIsRefused_data() { bothFeeds(); }
    // A feed pointed at a secure server whose certificate it cannot verify must fail. An error is
    // logged, the connected line never is, the server counts no connection, and nothing counts as
    // subscribed.
    void unverifiedPeerIsRefused() {
        QFETCH(Feed, exchange);
        FakeLiveFeed secure;
        QVERIFY(secure.startSecure());
        // No network manager and no API address, so no probe runs and connect() is called
        // directly.
        LiveFeed::Services services;
        services.streamUrl = secure.baseUrl();
        services.clock = &m_clock;
        services.favoriteCoins = [this] { return &m_favorites; };
        if (exchange == Feed::Binance)
            m_feed = std::make_unique<Binance>(services);
        else
            m_feed = std::make_unique<CoinbaseWebsocket>(services);
        m_feed->connect();
        QTRY_VERIFY(
            !m_feed->socket()->isConnected() &&
            std::any_of(m_log->lines().cbegin(), m_log->lines().cend(), [](const QString &line) {
                return line == debugLine("websocket:error!") ||
                       line.startsWith("\"coinabse error: ");
            }));
        QVERIFY(!m_log->contains(connectedLine(exchange)));
        QCOMPARE(secure.connectionCount(), 0);
        QVERIFY(m_feed->subscribed().isEmpty());
    }

    // A frame that names no coin (no market symbol, no product id) stores nothing.
    void frameWithoutCoinIsDropped_data() {
        // Rows of frames that name no coin the feed can key: a missing, quote-only, too short or
        // non-text market symbol, and a missing, dash-only or numeric product id.
        addExchangeColumn();
        QTest::addColumn<QString>("frame");
        const Feed b = Feed::Binance;
        const Feed c = Feed::Coinbase;
        QTest::newRow("binance: no s") << b << R"({"e": "24hrMiniTicker", "c": "1"})";
        QTest::newRow("binance: s is the quote only")
            << b << R"({"e": "24hrMiniTicker", "s": "USDT", "c": "1"})";
        QTest::newRow("binance: s too short")
            << b << R"({"e": "24hrMiniTicker", "s": "BT", "c": "1"})";
        QTest::newRow("binance: s not text")
            << b << R"({"e": "24hrMiniTicker", "s": 12345, "c": "1"})";
        QTest::newRow("coinbase: no product_id") << c << R"({"type": "ticker", "price": "1.0"})";
        QTest::newRow("coinbase: only dashes")
            << c << R"({"type": "ticker", "product_id": "--", "price": "1"})";
        QTest::newRow("coinbase: product_id a number")
            << c << R"({"type": "ticker", "product_id": 5})";
    }
    // Connected with no favourites; each frame must leave the basket empty.
    void frameWithoutCoinIsDropped() {
        QFETCH(Feed, exchange);
        QFETCH(QString, frame);
        makeFeed(exchange, false);
        connectFeed();
        pushText(frame);
        QVERIFY(basketKeys().isEmpty());
    }

    // -- Binance's protocol.

    void binanceSubscribesTheFavouritesOnConnecting() {
        // btc, eth and ada are favourites, and btc rides the path. The SUBSCRIBE therefore carries
        // eth and ada only, with id 2, one per stream. subscribed lists the path's stream first.
        m_favorites.set(coins({"btc", "eth", "ada"}));
        makeFeed(Feed::Binance, false);
        connectFeed();
        QTRY_COMPARE(m_fake->requests("SUBSCRIBE").size(), 1);
        const QJsonObject request = m_fake->requests("SUBSCRIBE").first();
        QCOMPARE(params(request), (QStringList{stream("eth"), stream("ada")}));
        QCOMPARE(request.value("id").toInt(), 2);
        QCOMPARE(m_feed->subscribed(), (QStringList{btcStream, stream("eth"), stream("ada")}));
        // Pretty-printed: members on separate indented lines.
        const QString frame = m_fake->frames().first().text;
        QVERIFY(frame.contains("\n    \"method\": \"SUBSCRIBE\""));
        // Waited for, since the line is written after the frame and lists just the streams that
        // were requested.
        QTRY_VERIFY(m_log->contains(
            debugLine(R"(["ethusdt@miniTicker", "adausdt@miniTicker"] subscribed)")));
    }

    // Republication only adds. Removing a favourite unsubscribes nothing and keeps its stream
    // counted, a repeated symbol goes out once, symbols are lower-cased, a coin without a symbol
    // is passed over, and an unchanged list sends nothing.
    void binanceRepublishedFavourites_data() {
        QTest::addColumn<QStringList>("symbols");
        QTest::addColumn<QStringList>("requested");
        QTest::addColumn<QStringList>("subscribed");
        const QStringList initial{btcStream, stream("eth"), stream("ada")};
        QTest::newRow("unchanged") << QStringList{"btc", "eth", "ada"} << QStringList() << initial;
        QTest::newRow("one added")
            << QStringList{"btc", "eth", "ada", "sol"} << QStringList{stream("sol")}
            << initial + QStringList{stream("sol")};
        QTest::newRow("one removed") << QStringList{"btc", "eth"} << QStringList() << initial;
        QTest::newRow("same symbol twice")
            << QStringList{"dot", "btc", "dot"} << QStringList{stream("dot")}
            << initial + QStringList{stream("dot")};
        QTest::newRow("upper-case symbol") << QStringList{"XRP"} << QStringList{stream("xrp")}
                                           << initial + QStringList{stream("xrp")};
        QTest::newRow("coin without symbol") << QStringList{"btc", ""} << QStringList() << initial;
    }
    void binanceRepublishedFavourites() {
        QFETCH(QStringList, symbols);
        QFETCH(QStringList, requested);
        QFETCH(QStringList, subscribed);
        m_favorites.set(coins({"btc", "eth", "ada"}));
        makeFeed(Feed::Binance, false);
        connectFeed();
        QTRY_COMPARE(m_fake->requests("SUBSCRIBE").size(), 1);
        // Frames are cleared, so only requests caused by the republication are counted.
        m_fake->clearFrames();

        m_favorites.set(coins(symbols));
        // Compared without waiting: subscribed changes as soon as the favourites are published.
        QCOMPARE(m_feed->subscribed(), subscribed);
        flushBinanceFrames();
        const QList<QJsonObject> requests = m_fake->requests("SUBSCRIBE");
        // With nothing new, no SUBSCRIBE is sent; otherwise exactly one is sent, and its id equals
        // the number of streams it carries.
        if (requested.isEmpty()) {
            QCOMPARE(requests.size(), 0);
        } else {
            QCOMPARE(requests.size(), 1);
            QCOMPARE(params(requests.first()), requested);
            QCOMPARE(requests.first().value("id").toInt(), int(requested.size()));
        }
    }

    // Without a socket the stream is still counted, once for both eth and ETH; compare Coinbase,
    // which counts nothing while disconnected.
    void binanceSubscribeWithoutSocketKeepsTheNames() {
        makeFeed(Feed::Binance, false);
        m_feed->subscribe({"eth", "ETH"});
        QCOMPARE(m_feed->subscribed(), QStringList{stream("eth")});
        QVERIFY(!m_feed->socket());
    }

    // A reply to id 999 replaces subscribed with the list it carries, here bnb and xrp, dropping
    // btc and eth. The request itself has two members, one of them the id 999.
    void binanceSubscriptionListReplyReplacesSubscribed() {
        m_favorites.set(coins({"btc", "eth"}));
        makeFeed(Feed::Binance, false);
        connectFeed();
        QTRY_COMPARE(m_fake->requests("SUBSCRIBE").size(), 1);
        m_fake->setSubscriptionList(QStringList{stream("bnb"), stream("xrp")});
        m_binance->sendListSubscriptions();
        QTRY_COMPARE(m_feed->subscribed(), (QStringList{stream("bnb"), stream("xrp")}));
        QVERIFY(m_log->contains(debugLine("Recieve ID:999")));
        QVERIFY(m_log->contains(debugLine("sync subscirbed")));
        QTRY_VERIFY(
            m_log->contains(debugLine("send LIST_SUBSCRIPTIONS(id : 999) query to Binance")));
        const QJsonObject request = m_fake->requests("LIST_SUBSCRIPTIONS").first();
        QCOMPARE(request.value("id").toInt(), 999);
        QCOMPARE(request.size(), 2);
    }

    // Rows for other text frames. Replies to other ids, replies without an id, and id 999 as text
    // are only logged. A 999 reply without an array empties subscribed; with mixed elements,
    // numbers become their text and booleans and null become empty texts. Other event kinds,
    // non-JSON and a bare number change nothing and log nothing.
    void binanceTextFrames_data() {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QStringList>("subscribed");
        QTest::addColumn<QStringList>("logged");
        const QStringList before{btcStream, stream("eth")};
        QTest::newRow("reply to another id")
            << R"({"result": null, "id": 5})" << before << QStringList{debugLine("Recieve ID:5")};
        QTest::newRow("reply without id")
            << R"({"result": []})" << before << QStringList{debugLine("Recieve ID:null")};
        QTest::newRow("id 999 as text") << R"({"result": [], "id": "999"})" << before
                                        << QStringList{debugLine(R"(Recieve ID:"999")")};
        QTest::newRow("999 without an array")
            << R"({"result": null, "id": 999})" << QStringList()
            << QStringList{debugLine("Recieve ID:999"), debugLine("sync subscirbed")};
        QTest::newRow("999 with mixed elements")
            << R"({"result": ["a@miniTicker", 7, 1.5, true, null], "id": 999})"
            << QStringList{"a@miniTicker", "7", "1.5", "", ""}
            << QStringList{debugLine("Recieve ID:999"), debugLine("sync subscirbed")};
        QTest::newRow("another event")
            << R"({"e": "trade", "s": "ETHUSDT", "p": "1"})" << before << QStringList();
        QTest::newRow("event kind not text")
            << R"({"e": 24, "s": "ETHUSDT"})" << before << QStringList();
        QTest::newRow("not JSON") << "garbage{" << before << QStringList();
        QTest::newRow("JSON number") << "999" << before << QStringList();
    }
    void binanceTextFrames() {
        QFETCH(QString, frame);
        QFETCH(QStringList, subscribed);
        QFETCH(QStringList, logged);
        m_favorites.set(coins({"btc", "eth"}));
        makeFeed(Feed::Binance, false);
        connectFeed();
        // The reply to request 1 is awaited and eth is then put in the basket, so the final check
        // shows that none of these frames touches the basket.
        waitForAnswer(1);
        pushText(R"({"e": "24hrMiniTicker", "s": "ETHUSDT", "c": "3100.5"})");
        m_log->clear();

        pushText(frame);
        QCOMPARE(m_feed->subscribed(), subscribed);
        QCOMPARE(m_log->lines(), logged);
        QCOMPARE(basketKeys(), QStringList{"eth"});
    }

    // The fields of a mini ticker event go into the basket entry, keyed by the lower-case symbol
    // before USDT.
    void binanceMiniTickerEventsFillTheBasket() {
        m_favorites.set(coins({"eth"}));
        makeFeed(Feed::Binance, false);
        connectFeed();
        m_clock.advance(1s);
        const Clock::TimePoint arrival = m_clock.now();
        m_fake->sendMiniTicker("ETHUSDT", "3100.50000000");
        QTRY_VERIFY(m_binance->tickerBasket().contains("eth"));
        BinanceMiniTicker eth = m_binance->tickerBasket().value("eth");
        QCOMPARE(eth.close, QStringLiteral("3100.50000000"));
        QCOMPARE(eth.tickerName, QStringLiteral("ETHUSDT"));
        QCOMPARE(eth.symbol, QStringLiteral("eth"));
        QCOMPARE(eth.open, QStringLiteral("1.00000000"));
        QCOMPARE(eth.high, QStringLiteral("2.00000000"));
        QCOMPARE(eth.low, QStringLiteral("0.50000000"));
        // createdAt is the clock's time when the frame arrived.
        QVERIFY(eth.createdAt == arrival);
        // A time in milliseconds since the epoch does not fit in 32 bits.
        QCOMPARE(eth.timestamp, std::optional<qint32>());

        // The next event replaces the entry as a whole.
        m_clock.advance(2s);
        pushText(R"({"e": "24hrMiniTicker", "E": 123456, "s": "ETHUSDT", "c": "3101"})");
        eth = m_binance->tickerBasket().value("eth");
        QCOMPARE(eth.close, QStringLiteral("3101"));
        // The second event has no "o", so open is empty: nothing carries over from the replaced
        // entry.
        QCOMPARE(eth.open, std::optional<QString>());
        QCOMPARE(eth.timestamp, std::optional<qint32>(123456));
        QVERIFY(eth.createdAt == m_clock.now());
        QCOMPARE(m_binance->tickerBasket().size(), 1);
    }

    // A stream sending ever new symbols grew the basket (and the program) without bound.
    void binanceStreamsOfOtherCoinsStayOutOfTheBasket() {
        // Only btc is a favourite, so the ETH, XRP and DOGE events are dropped and the btc one is
        // stored.
        m_favorites.set(coins({"btc"}));
        makeFeed(Feed::Binance, false);
        connectFeed();
        for (const char *market : {"ETHUSDT", "XRPUSDT", "DOGEUSDT"})
            pushText(QStringLiteral(R"({"e": "24hrMiniTicker", "s": "%1", "c": "1"})")
                         .arg(QLatin1String(market)));
        pushText(R"({"e": "24hrMiniTicker", "s": "BTCUSDT", "c": "64000"})");
        QCOMPARE(basketKeys(), QStringList{"btc"});
    }

    // The count of subscribed streams emptied while the socket runs on (a probe flap) or a
    // subscription list that leaves a stream out: its events kept coming and were dropped, so
    // the prices fell back to older sources.
    void binanceFavouriteStreamsFillTheBasketWhateverIsCountedSubscribed_data() {
        QTest::addColumn<bool>("probeFlap");
        QTest::newRow("probe flap") << true;
        QTest::newRow("subscription list leaves it out") << false;
    }
    // After either way of losing count of eth, its events still fill the basket, since entry
    // depends on the favourites and not on the subscribed list.
    void binanceFavouriteStreamsFillTheBasketWhateverIsCountedSubscribed() {
        QFETCH(bool, probeFlap);
        m_favorites.set(coins({"btc", "eth"}));
        makeFeed(Feed::Binance, true);
        QTRY_VERIFY(m_log->contains(connectedLine(Feed::Binance)));
        waitForAnswer(1);
        if (probeFlap) {
            QSignalSpy disconnected(m_feed->connectivity(), &ConnectivityMonitor::disconnected);
            m_api->setReply(probePath(Feed::Binance), 503, "down");
            m_feed->connectivity()->checkConnectivity();
            QTRY_COMPARE(disconnected.size(), 1);
            QVERIFY(m_feed->subscribed().isEmpty());
        } else {
            m_fake->setSubscriptionList(QStringList{btcStream});
            m_binance->sendListSubscriptions();
            QTRY_COMPARE(m_feed->subscribed(), QStringList{btcStream});
        }
        pushText(R"({"e": "24hrMiniTicker", "s": "ETHUSDT", "c": "3100.5"})");
        QCOMPARE(basketKeys(), QStringList{"eth"});
        QCOMPARE(m_binance->tickerBasket().value("eth").close, QStringLiteral("3100.5"));
    }

    // Favourites published while a new socket is still connecting: the frame is dropped, so the
    // names must not count as subscribed, or the new socket never asks for them.
    void binancePublicationWhileConnectingIsSubscribedOnceConnected() {
        // btc only, so the first connect sends no SUBSCRIBE at all: btc rides the path.
        m_favorites.set(coins({"btc"}));
        makeFeed(Feed::Binance, false);
        connectFeed();
        QCOMPARE(m_fake->requests("SUBSCRIBE").size(), 0);

        const int connected = m_log->count(connectedLine(Feed::Binance));
        // A second connect. Its socket is not yet up when the favourites change, so eth is not
        // counted, and it goes out in one SUBSCRIBE once the socket is connected.
        m_feed->connect();
        QVERIFY(!m_feed->socket()->isConnected());
        m_favorites.set(coins({"btc", "eth"}));
        QCOMPARE(m_feed->subscribed(), QStringList{btcStream});

        QTRY_COMPARE(m_log->count(connectedLine(Feed::Binance)), connected + 1);
        QTRY_COMPARE(m_fake->requests("SUBSCRIBE").size(), 1);
        QCOMPARE(params(m_fake->requests("SUBSCRIBE").first()), QStringList{stream("eth")});
        QCOMPARE(m_feed->subscribed(), (QStringList{btcStream, stream("eth")}));
    }

    // At exactly 60 s of silence the checker finds nothing broken and asks for the subscription
    // list, whose answer counts as a frame. 60001 ms after that the check finds the feed broken
    // and reconnects, and subscribed is back to the path's btc stream.
    void binanceCheckerReconnectsOnceSilentForOverAMinute() {
        makeFeed(Feed::Binance, false);
        connectFeed();
        pushText(R"({"e": "24hrMiniTicker", "s": "ETHUSDT", "c": "1"})");

        m_clock.advance(60s);
        m_log->clear();
        m_feed->checkConnection();
        QCOMPARE(m_log->lines(), QStringList{checkLine(Feed::Binance, false)});
        QTRY_COMPARE(m_fake->requests("LIST_SUBSCRIPTIONS").size(), 1);
        // The answer is a frame: the stream is alive again.
        QTRY_VERIFY(m_feed->lastMsgTime() == m_clock.now());

        m_clock.advance(60001ms);
        m_log->clear();
        m_feed->checkConnection();
        QCOMPARE(m_log->lines().mid(0, 3),
                 (QStringList{checkLine(Feed::Binance, true), brokenLine(Feed::Binance),
                              connectLine(Feed::Binance)}));
        QTRY_COMPARE(m_fake->connectionCount(), 2);
        QCOMPARE(m_feed->subscribed(), QStringList{btcStream});
    }

    // -- Coinbase's protocol.

    void coinbaseSubscribesTheFavouritesInOneMessage() {
        // Coinbase puts every favourite, btc included, into one subscribe message on the ticker
        // channel, as upper-case product ids with -USD; subscribed then holds those ids.
        m_favorites.set(coins({"btc", "eth"}));
        makeFeed(Feed::Coinbase, false);
        connectFeed();
        QTRY_COMPARE(m_fake->subscribeMessages().size(), 1);
        const QJsonObject message = m_fake->subscribeMessages().first();
        QCOMPARE(message.value("type").toString(), QStringLiteral("subscribe"));
        QCOMPARE(productIds(message), (QStringList{"BTC-USD", "ETH-USD"}));
        QCOMPARE(message.value("channels").toArray(), QJsonArray{"ticker"});
        // Pretty-printed: members on lines of their own.
        QVERIFY(m_fake->frames().first().text.contains(QStringLiteral("\n    \"type\"")));
        // Recorded once the write is done.
        QTRY_VERIFY(m_log->contains(debugLine(QStringLiteral("coinbase: try to subcribte ") +
                                              Log::quotedList({"BTC-USD", "ETH-USD"}))));
        QCOMPARE(m_feed->subscribed(), (QStringList{"BTC-USD", "ETH-USD"}));
    }

    // Rows: only product ids not yet subscribed are sent, in one message. A symbol repeated within
    // a publication goes out twice, a coin without a symbol is passed over, and a reordered list
    // sends nothing.
    void coinbaseRepublishedFavourites_data() {
        QTest::addColumn<QStringList>("next");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("a new coin") << QStringList{"btc", "eth", "sol"} << QStringList{"SOL-USD"};
        QTest::newRow("nothing new") << QStringList{"eth", "btc"} << QStringList{};
        QTest::newRow("the same symbol twice")
            << QStringList{"btc", "ada", "ada"} << QStringList{"ADA-USD", "ADA-USD"};
        QTest::newRow("a coin without a symbol")
            << QStringList{"", "doge"} << QStringList{"DOGE-USD"};
    }
    void coinbaseRepublishedFavourites() {
        QFETCH(QStringList, next);
        QFETCH(QStringList, sent);
        m_favorites.set(coins({"btc", "eth"}));
        makeFeed(Feed::Coinbase, false);
        connectFeed();
        QTRY_COMPARE(m_feed->subscribed(), (QStringList{"BTC-USD", "ETH-USD"}));

        m_favorites.set(coins(next));
        // The marker's message comes last, so every message sent for the republication has reached
        // the fake.
        flushCoinbaseFrames(QStringLiteral("xrp"));
        QList<QJsonObject> messages = m_fake->subscribeMessages();
        QCOMPARE(productIds(messages.takeLast()), QStringList{"XRP-USD"});
        if (sent.isEmpty()) {
            QCOMPARE(messages.size(), 1);
        } else {
            QCOMPARE(messages.size(), 2);
            QCOMPARE(productIds(messages.last()), sent);
        }
    }

    // subscribe() without a socket counts nothing.
    void coinbaseSendsNothingWhileDisconnected() {
        m_favorites.set(coins({"btc"}));
        makeFeed(Feed::Coinbase, false);
        // No socket yet.
        m_feed->subscribe({"eth"});
        QVERIFY(m_feed->subscribed().isEmpty());

        connectFeed();
        QTRY_COMPARE(m_feed->subscribed(), QStringList{"BTC-USD"});
        // Disconnected while the transport is still open: nothing may go out on it.
        m_feed->handleSocketEvent(socketEvent(WebSocketEvent::Kind::Disconnected));
        QVERIFY(!m_feed->isConnected());
        m_feed->subscribe({"sol"});
        m_favorites.set(coins({"btc", "ada"}));
        QCOMPARE(m_feed->subscribed(), QStringList{"BTC-USD"});

        // Connected again: the favourites go out, "sol" never did.
        m_feed->handleSocketEvent(socketEvent(WebSocketEvent::Kind::Connected));
        flushCoinbaseFrames(QStringLiteral("xrp"));
        QStringList all;
        for (const QJsonObject &message : m_fake->subscribeMessages())
            all += productIds(message);
        // BTC-USD went out on the first connect and still counts as subscribed, so after
        // reconnecting only ADA-USD is new; sol was asked for while disconnected and is never
        // sent.
        QCOMPARE(all, (QStringList{"BTC-USD", "ADA-USD", "XRP-USD"}));
    }

    // Rows: the key is the lower-cased part before the first dash, after any leading dash is
    // passed over. The quote currency does not matter, and an id with no dash is used whole.
    void coinbaseTickers_data() {
        QTest::addColumn<QString>("productId");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("symbol");
        QTest::newRow("ETH-USD") << "ETH-USD"
                                 << "eth"
                                 << "ETH";
        QTest::newRow("leading dash passed over") << "-BTC-USD"
                                                  << "btc"
                                                  << "BTC";
        QTest::newRow("another quote") << "DOGE-EUR"
                                       << "doge"
                                       << "DOGE";
        QTest::newRow("no dash") << "SOL"
                                 << "sol"
                                 << "SOL";
    }
    // createdAt and lastMsgTime are both the arrival time, five seconds after connecting.
    void coinbaseTickers() {
        QFETCH(QString, productId);
        QFETCH(QString, key);
        QFETCH(QString, symbol);
        makeFeed(Feed::Coinbase, false);
        connectFeed();
        const int lines = int(m_log->lines().size());
        m_clock.advance(5s);
        m_fake->sendTicker(productId, "3100.5");
        QTRY_VERIFY(m_coinbase->tickerBasket().contains(key));
        const CoinbaseTicker ticker = m_coinbase->tickerBasket().value(key);
        QCOMPARE(m_coinbase->tickerBasket().size(), 1);
        QCOMPARE(ticker.type, QStringLiteral("ticker"));
        QCOMPARE(ticker.product_id, productId);
        QCOMPARE(ticker.price, QStringLiteral("3100.5"));
        QCOMPARE(ticker.symbol, symbol);
        QCOMPARE(ticker.createdAt, m_clock.now());
        QCOMPARE(m_feed->lastMsgTime(), m_clock.now());
        // Tickers are not logged.
        QCOMPARE(m_log->lines().size(), lines);
    }

    // Two tickers for one key: the later one replaces the earlier.
    void coinbaseNewerTickerReplacesTheOlder() {
        makeFeed(Feed::Coinbase, false);
        connectFeed();
        m_fake->sendTicker("ETH-USD", "3100.5");
        m_fake->sendTicker("ETH-USD", "3101.0");
        QTRY_COMPARE(m_coinbase->tickerBasket().value("eth").price, QStringLiteral("3101.0"));
    }

    // Confirmations are logged with their product ids and the symbols derived from them, but
    // subscribed keeps what was sent. A confirmation with no channels logs its ids as nil.
    void coinbaseSubscriptionsOnlyLog() {
        m_favorites.set(coins({"btc", "eth"}));
        makeFeed(Feed::Coinbase, false);
        connectFeed();
        // The fake confirms with every product of the socket.
        const QString line =
            debugLine(QStringLiteral("coinbase:subscribed -> CoinbaseSubscribes(product_ids: "
                                     "[\"BTC-USD\", \"ETH-USD\"], symbols: [\"btc\", \"eth\"])"));
        QTRY_VERIFY(m_log->contains(line));
        QCOMPARE(m_feed->subscribed(), (QStringList{"BTC-USD", "ETH-USD"}));

        // A confirmation that differs changes nothing either.
        pushText(R"({"type": "subscriptions", "channels": [{"name": "ticker",
                     "product_ids": ["SOL-USD"]}]})");
        QVERIFY(m_log->contains(debugLine(
            QStringLiteral("coinbase:subscribed -> CoinbaseSubscribes(product_ids: [\"SOL-USD\"], "
                           "symbols: [\"sol\"])"))));
        pushText(R"({"type": "subscriptions", "channels": []})");
        QVERIFY(m_log->contains(debugLine(QStringLiteral(
            "coinbase:subscribed -> CoinbaseSubscribes(product_ids: nil, symbols: [])"))));
        QCOMPARE(m_feed->subscribed(), (QStringList{"BTC-USD", "ETH-USD"}));
    }

    void coinbaseOtherFramesAreLoggedWhole_data() {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("logged");
        QTest::newRow("heartbeat") << R"({"type":"heartbeat"})"
                                   << "{\n    \"type\": \"heartbeat\"\n}\n";
        QTest::newRow("no type") << R"({"x":1})"
                                 << "{\n    \"x\": 1\n}\n";
        QTest::newRow("not JSON") << "hello"
                                  << "null";
    }
    // Frames other than tickers and confirmations are logged as pretty-printed JSON with a
    // trailing newline; text that does not parse is logged as null. The basket stays empty.
    void coinbaseOtherFramesAreLoggedWhole() {
        QFETCH(QString, frame);
        QFETCH(QString, logged);
        makeFeed(Feed::Coinbase, false);
        connectFeed();
        pushText(frame);
        QCOMPARE(m_log->lines().last(), debugLine(logged));
        QVERIFY(basketKeys().isEmpty());
    }

    // A heartbeat at the start. Checks at +30 s and +60 s find the feed not broken and keep the
    // socket; at +90 s the silence exceeds a minute and the socket is replaced.
    void coinbaseSilentSocketIsReplacedWithin90Seconds() {
        m_favorites.set(coins({"btc"}));
        m_fake->setAnswerSubscriptions(false);
        makeFeed(Feed::Coinbase, false);
        connectFeed();
        pushText(R"({"type":"heartbeat"})");
        WebSocketClient *first = m_feed->socket();

        // The checker's ticks, 30 seconds apart.
        m_clock.advance(30s);
        m_feed->checkConnection();
        m_clock.advance(30s);
        m_feed->checkConnection();
        QCOMPARE(m_feed->socket(), first);
        QCOMPARE(m_log->count(checkLine(Feed::Coinbase, false)), 2);

        m_clock.advance(30s);
        m_feed->checkConnection();
        QVERIFY(m_log->contains(brokenLine(Feed::Coinbase)));
        QVERIFY(m_feed->socket() != first);
        QTRY_COMPARE(m_fake->connectionCount(), 2);
        // The new socket subscribes the favourites afresh.
        QTRY_COMPARE(m_fake->subscribeMessages().size(), 2);
        // The last frame, the new subscribe, came on the second connection, which the fake numbers
        // 1.
        QCOMPARE(m_fake->frames().last().connection, 1);
        QTRY_COMPARE(m_feed->subscribed(), QStringList{"BTC-USD"});
    }

    // Last: the shared instances it makes live on for the rest of the process.
    void coinbaseRunsNothingBeforeFirstAccess() {
        // The fake market serves two coins whose ids match the favourite-coin setting, so the
        // favourites resolve to btc and eth.
        FakeMarketService market;
        QVERIFY(market.start());
        market.setMarkets(R"([{"id": "bitcoin", "symbol": "btc", "current_price": 64000.5},
                              {"id": "ethereum", "symbol": "eth", "current_price": 3200.25}])");
        SettingsKeys::favoriteCoins().setValue({"bitcoin", "ethereum"});
        m_api->setReply(probePath(Feed::Coinbase), 200, probeAnswer(Feed::Coinbase));
        qputenv("QUILLMORE_COINGECKO_URL", market.baseUrl().toEncoded());
        qputenv("QUILLMORE_COINBASE_API_URL", m_api->baseUrl().toEncoded());
        qputenv("QUILLMORE_COINBASE_FEED_URL", m_fake->baseUrl().toEncoded());
        // The services this test does not use are given a local address in place of their own.
        for (const char *name :
             {"QUILLMORE_BINANCE_STREAM_URL", "QUILLMORE_BINANCE_API_URL", "QUILLMORE_RATES_URL"})
            qputenv(name, "http://127.0.0.1:9");

        // The program's composition root, and the whole market side running: probe, polls,
        // live feed, fallback prices.
        ProductionServices production;
        // The data center runs and polls the market service, yet the Coinbase probe has not been
        // asked and no socket is open.
        DataCenter *dc = DataCenter::shared();
        QTRY_COMPARE(dc->favoriteCoins().size(), 2);
        QTRY_VERIFY(dc->isTimerActive());
        QTRY_VERIFY(m_log->contains(debugLine(QStringLiteral("Update coins from CoinGecko"))));
        QCOMPARE(m_api->requestCount(probePath(Feed::Coinbase)), 0);
        QCOMPARE(m_fake->connectionCount(), 0);

        // The first access starts it: probe, checker, socket, the favourites subscribed.
        CoinbaseWebsocket *feed = CoinbaseWebsocket::shared();
        QTRY_COMPARE(m_api->requestCount(probePath(Feed::Coinbase)), 1);
        QTRY_COMPARE(m_fake->connectionCount(), 1);
        QTRY_COMPARE(m_fake->subscribeMessages().size(), 1);
        QCOMPARE(productIds(m_fake->subscribeMessages().first()),
                 (QStringList{"BTC-USD", "ETH-USD"}));
        QTRY_COMPARE(feed->subscribed(), (QStringList{"BTC-USD", "ETH-USD"}));
        // A second access returns the same feed and starts nothing new.
        QCOMPARE(CoinbaseWebsocket::shared(), feed);
    }
};

QTEST_GUILESS_MAIN(TestLiveFeed)
#include "tst_livefeed.moc"
