/*
 * Tests CoinbaseWebsocket against a FakeCoinbaseFeed socket server and a FakeHttpService that
 * answers the root-path probe, with a ManualClock driving message times and the one-minute silence
 * rule. makeFeed builds the feed from a Services struct. Passing no network manager skips the
 * probe, so those tests open the socket themselves through connectFeed. Favourite coins are
 * published through m_favorites, and the feed subscribes them as <SYMBOL>-USD products. The tests
 * check subscribe frames, tickerBasket and subscribed, what each socket event clears, and the log
 * lines captured from init on. The last test starts ProductionServices and checks that the shared
 * feed starts only on first access.
 */
#include "FakeCoinbaseFeed.h"
#include "FakeHttpService.h"
#include "LogCapture.h"
#include "ManualClock.h"
#include "TestEnvironment.h"
#include "app/ProductionServices.h"
#include "feeds/CoinbaseWebsocket.h"
#include "market/DataCenter.h"
#include "platform/ConnectivityMonitor.h"
#include "platform/DispatchTimer.h"
#include "platform/WebSocketClient.h"
#include "settings/SettingsKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Path the probe requests when the feed has a network manager.
const QString rootPath = QStringLiteral("/");
// The answer the probe accepts. The unreachableExchange rows show that another body or an error
// status counts as unreachable.
const QByteArray rootAnswer = R"({"message":"Welcome to the Coinbase Exchange API"})";
// Logged once for each socket that connects. connectFeed counts it to know when a new connection
// has finished.
const QString connectedLine = QStringLiteral("coinbase:websocket is connected: [:]");

QString debugLine(const QString &text) {
    return Log::quoted(text);
}

// Expected line once a subscribe frame has been written, with the product IDs quoted as a list.
QString subscribedLine(const QStringList &ids) {
    return debugLine(QStringLiteral("coinbase: try to subcribte ") + Log::quotedList(ids));
}

// Favourite coins with the given symbols; an empty symbol makes a coin without one.
QList<CoinPtr> coins(const QStringList &symbols) {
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

// Reads product_ids from a subscribe message. A missing key gives an empty list, and each
// non-string item becomes an empty string.
QStringList productIds(const QJsonObject &message) {
    QStringList out;
    for (const QJsonValue v : message.value(QStringLiteral("product_ids")).toArray())
        out.append(v.toString());
    return out;
}

// An event with only its kind set, used to call handleSocketEvent directly without going through a
// socket.
WebSocketEvent socketEvent(WebSocketEvent::Kind kind) {
    WebSocketEvent e;
    e.kind = kind;
    return e;
}

} // namespace

class TestCoinbaseWebsocket : public QObject {
    Q_OBJECT

private:
    // With a null network manager no probe runs, so the socket opens only when the test calls
    // connect.
    void makeFeed(bool withProbe) {
        CoinbaseWebsocket::Services services;
        services.network = withProbe ? &m_network : nullptr;
        services.feedUrl = m_feed->baseUrl();
        services.apiUrl = m_api->baseUrl();
        services.clock = &m_clock;
        // The feed gets a pointer to m_favorites, so a later set in a test reaches the running
        // feed.
        services.favoriteCoins = [this] { return &m_favorites; };
        m_coinbase = std::make_unique<CoinbaseWebsocket>(services);
    }

    // Opens a socket to the fake and waits until it is connected.
    void connectFeed() {
        // Counts are taken before connecting, because both the log and the server keep counting
        // across the reconnects within a test.
        const int connectedBefore = m_log->count(connectedLine);
        const int connections = m_feed->connectionCount();
        m_coinbase->connect();
        QTRY_COMPARE(m_feed->connectionCount(), connections + 1);
        QTRY_COMPARE(m_log->count(connectedLine), connectedBefore + 1);
    }

    // Subscribes a symbol of its own and waits until the fake has it: frames go in order on one
    // socket, so whatever was sent before has arrived too.
    void flushFrames(const QString &marker) {
        m_coinbase->subscribe({marker});
        // For example, the marker "xrp" expects exactly XRP-USD.
        const QStringList expected{marker.toUpper() + QStringLiteral("-USD")};
        QTRY_VERIFY(!m_feed->subscribeMessages().isEmpty() &&
                    productIds(m_feed->subscribeMessages().last()) == expected);
    }

    // Sends a text frame from the fake and waits until the feed has handled it.
    void pushText(const QString &text) {
        // The one-second advance gives this frame a lastMsgTime of its own to wait for. Without
        // it, a frame handled at an unchanged time could not be told apart from an earlier one.
        m_clock.advance(1s);
        m_feed->sendText(text);
        // Dropped and merely logged frames still set lastMsgTime, which is what lets this wait
        // work for every frame kind.
        QTRY_VERIFY(m_coinbase->lastMsgTime == m_clock.now());
    }

    QNetworkAccessManager m_network;
    std::unique_ptr<FakeHttpService> m_api;
    std::unique_ptr<FakeCoinbaseFeed> m_feed;
    // The favourites the feed reads, reset to empty in init.
    Published<QList<CoinPtr>> m_favorites;
    ManualClock m_clock;
    // Created first in init so every line from construction onward is captured, and reset last in
    // cleanup.
    std::unique_ptr<LogCapture> m_log;
    std::unique_ptr<CoinbaseWebsocket> m_coinbase;

private Q_SLOTS:
    // Keeps the favourite-coins setting written by the last test out of the user's own settings.
    void initTestCase() { TestEnvironment::isolateSettings(); }

    void init() {
        m_log = std::make_unique<LogCapture>();
        m_api = std::make_unique<FakeHttpService>();
        QVERIFY(m_api->start());
        // The probe succeeds by default. Tests that need it to fail set another reply before
        // makeFeed.
        m_api->setReply(rootPath, 200, rootAnswer);
        m_feed = std::make_unique<FakeCoinbaseFeed>();
        QVERIFY(m_feed->start());
        m_favorites.set({});
    }

    void cleanup() {
        // The feed goes first, before the servers and the log it uses.
        m_coinbase.reset();
        m_feed.reset();
        m_api.reset();
        m_log.reset();
    }

    // With a network manager, constructing the feed is enough: it probes the root path once and
    // starts a 30-second checker. The checker's first tick finds the feed broken, since no message
    // has arrived yet, and connects.
    void probeStartsTheCheckerWhoseFirstTickConnects() {
        makeFeed(true);
        QTRY_COMPARE(m_feed->connectionCount(), 1);
        QCOMPARE(m_api->requestCount(rootPath), 1);
        QVERIFY(m_coinbase->coinbaseChecker());
        QVERIFY(m_coinbase->coinbaseChecker()->isActive());
        QCOMPARE(m_coinbase->coinbaseChecker()->interval(), std::chrono::milliseconds(30s));
        const QStringList expected{
            debugLine("check coinbase connection... is broken? true"),
            debugLine("Coinbase may broken, try to connect"),
            debugLine("start Coinbase connection..."),
        };
        // The first three log lines are that first tick, in this order.
        QCOMPARE(m_log->lines().mid(0, 3), expected);
        QTRY_VERIFY(m_log->contains(connectedLine));
        QVERIFY(m_coinbase->isConnected());
    }

    void unreachableExchange_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 503 << QByteArray("down");
        QTest::newRow("another answer") << 200 << QByteArray(R"({"msg":"hi"})");
    }

    void unreachableExchange() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_api->setReply(rootPath, status, body);
        makeFeed(true);
        // The spy can be made after makeFeed because the probe answer arrives through the event
        // loop, which only runs inside QTRY_COMPARE.
        QSignalSpy disconnected(m_coinbase->connectivity(), &ConnectivityMonitor::disconnected);
        // A failed probe emits disconnected once, and the feed then creates neither checker nor
        // socket.
        QTRY_COMPARE(disconnected.size(), 1);
        QVERIFY(!m_coinbase->coinbaseChecker());
        QVERIFY(!m_coinbase->socket());
        QCOMPARE(m_feed->connectionCount(), 0);
    }

    // A probe that fails while the feed is running clears tickerBasket and subscribed, but the
    // socket stays connected and the checker keeps running.
    void unreachableProbeEmptiesTheFeed() {
        m_favorites.set(coins({"btc"}));
        makeFeed(true);
        QTRY_COMPARE(m_coinbase->subscribed, QStringList{"BTC-USD"});
        m_feed->sendTicker("BTC-USD", "64000.50");
        QTRY_VERIFY(m_coinbase->tickerBasket.contains("btc"));

        m_api->setReply(rootPath, 503, "down");
        QSignalSpy disconnected(m_coinbase->connectivity(), &ConnectivityMonitor::disconnected);
        // Probes again now, this time against the 503 reply just set.
        m_coinbase->connectivity()->checkConnectivity();
        QTRY_COMPARE(disconnected.size(), 1);
        QVERIFY(m_coinbase->tickerBasket.isEmpty());
        QVERIFY(m_coinbase->subscribed.isEmpty());
        // The rest runs on.
        QVERIFY(m_coinbase->isConnected());
        QVERIFY(m_coinbase->coinbaseChecker()->isActive());
    }

    // All favourites go out in one subscribe frame for the ticker channel. subscribed is filled
    // only once the write completes, when the debug line appears.
    void connectedSubscribesTheFavouritesInOneMessage() {
        m_favorites.set(coins({"btc", "eth"}));
        makeFeed(false);
        connectFeed();
        QTRY_COMPARE(m_feed->subscribeMessages().size(), 1);
        const QJsonObject message = m_feed->subscribeMessages().first();
        QCOMPARE(message.value("type").toString(), QStringLiteral("subscribe"));
        QCOMPARE(productIds(message), (QStringList{"BTC-USD", "ETH-USD"}));
        QCOMPARE(message.value("channels").toArray(), QJsonArray{"ticker"});
        // Pretty-printed: members on lines of their own.
        QVERIFY(m_feed->frames().first().text.contains(QStringLiteral("\n    \"type\"")));
        // Recorded once the write is done.
        QTRY_VERIFY(m_log->contains(subscribedLine({"BTC-USD", "ETH-USD"})));
        QCOMPARE(m_coinbase->subscribed, (QStringList{"BTC-USD", "ETH-USD"}));
    }

    // On a republish, only symbols not yet subscribed are sent. For example, btc, eth followed by
    // btc, eth, sol sends SOL-USD alone. A symbol repeated in the new list is sent twice, a coin
    // without a symbol is left out, and a list with nothing new sends no frame.
    void republishedFavourites_data() {
        QTest::addColumn<QStringList>("next");
        QTest::addColumn<QStringList>("sent");
        QTest::newRow("a new coin") << QStringList{"btc", "eth", "sol"} << QStringList{"SOL-USD"};
        QTest::newRow("nothing new") << QStringList{"eth", "btc"} << QStringList{};
        QTest::newRow("the same symbol twice")
            << QStringList{"btc", "ada", "ada"} << QStringList{"ADA-USD", "ADA-USD"};
        QTest::newRow("a coin without a symbol")
            << QStringList{"", "doge"} << QStringList{"DOGE-USD"};
    }

    void republishedFavourites() {
        QFETCH(QStringList, next);
        QFETCH(QStringList, sent);
        m_favorites.set(coins({"btc", "eth"}));
        makeFeed(false);
        connectFeed();
        QTRY_COMPARE(m_coinbase->subscribed, (QStringList{"BTC-USD", "ETH-USD"}));

        m_favorites.set(coins(next));
        // The xrp marker proves every earlier frame has arrived, so the count below is final: one
        // message means only the first subscribe, two means one republish frame.
        flushFrames(QStringLiteral("xrp"));
        QList<QJsonObject> messages = m_feed->subscribeMessages();
        QCOMPARE(productIds(messages.takeLast()), QStringList{"XRP-USD"});
        if (sent.isEmpty()) {
            QCOMPARE(messages.size(), 1);
        } else {
            QCOMPARE(messages.size(), 2);
            QCOMPARE(productIds(messages.last()), sent);
        }
    }

    void nothingIsSentWhileDisconnected() {
        m_favorites.set(coins({"btc"}));
        makeFeed(false);
        // No socket yet.
        m_coinbase->subscribe({"eth"});
        // A subscribe without a socket is dropped, not queued.
        QVERIFY(m_coinbase->subscribed.isEmpty());

        connectFeed();
        QTRY_COMPARE(m_coinbase->subscribed, QStringList{"BTC-USD"});
        // Disconnected while the transport is still open: nothing may go out on it.
        m_coinbase->handleSocketEvent(socketEvent(WebSocketEvent::Kind::Disconnected));
        QVERIFY(!m_coinbase->isConnected());
        m_coinbase->subscribe({"sol"});
        m_favorites.set(coins({"btc", "ada"}));
        // While disconnected, neither the direct subscribe nor the republish changes subscribed.
        QCOMPARE(m_coinbase->subscribed, QStringList{"BTC-USD"});

        // Connected again: the favourites go out, "sol" never did.
        m_coinbase->handleSocketEvent(socketEvent(WebSocketEvent::Kind::Connected));
        flushFrames(QStringLiteral("xrp"));
        QStringList all;
        for (const QJsonObject &message : m_feed->subscribeMessages())
            all += productIds(message);
        // After Connected only ADA-USD is added to what the server got, and sol, asked for while
        // disconnected, never goes out.
        QCOMPARE(all, (QStringList{"BTC-USD", "ADA-USD", "XRP-USD"}));
    }

    // Each product ID maps to a lower-case basket key and an upper-case symbol, taken from its
    // first non-empty dash-separated part whatever the quote. For example, -BTC-USD gives btc and
    // BTC, and DOGE-EUR gives doge and DOGE.
    void tickers_data() {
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

    void tickers() {
        QFETCH(QString, productId);
        QFETCH(QString, key);
        QFETCH(QString, symbol);
        makeFeed(false);
        connectFeed();
        // Line count before the ticker, to show that ticker frames add no log line.
        const int lines = int(m_log->lines().size());
        // The 5 s advance shows that createdAt and lastMsgTime are both set from this frame.
        m_clock.advance(5s);
        m_feed->sendTicker(productId, "3100.5");
        QTRY_VERIFY(m_coinbase->tickerBasket.contains(key));
        const CoinbaseTicker ticker = m_coinbase->tickerBasket.value(key);
        QCOMPARE(m_coinbase->tickerBasket.size(), 1);
        QCOMPARE(ticker.type, QStringLiteral("ticker"));
        QCOMPARE(ticker.product_id, productId);
        QCOMPARE(ticker.price, QStringLiteral("3100.5"));
        QCOMPARE(ticker.symbol, symbol);
        QCOMPARE(ticker.createdAt, m_clock.now());
        QCOMPARE(m_coinbase->lastMsgTime, m_clock.now());
        // Tickers are not logged.
        QCOMPARE(m_log->lines().size(), lines);
    }

    // A ticker with no product_id, one made only of dashes, or a non-string one is not stored.
    void tickerWithoutProductIsDropped_data() {
        QTest::addColumn<QString>("frame");
        QTest::newRow("no product_id") << R"({"type": "ticker", "price": "1.0"})";
        QTest::newRow("only dashes") << R"({"type": "ticker", "product_id": "--", "price": "1"})";
        QTest::newRow("product_id a number") << R"({"type": "ticker", "product_id": 5})";
    }

    void tickerWithoutProductIsDropped() {
        QFETCH(QString, frame);
        makeFeed(false);
        connectFeed();
        pushText(frame);
        QVERIFY(m_coinbase->tickerBasket.isEmpty());
    }

    void newerTickerReplacesTheOlder() {
        makeFeed(false);
        connectFeed();
        m_feed->sendTicker("ETH-USD", "3100.5");
        // Both frames arrive at the same clock time. The later one replaces the earlier one in the
        // basket under the same key.
        m_feed->sendTicker("ETH-USD", "3101.0");
        QTRY_COMPARE(m_coinbase->tickerBasket.value("eth").price, QStringLiteral("3101.0"));
    }

    // Subscription confirmations are only logged. subscribed keeps what the feed itself sent,
    // whatever the confirmation lists.
    void subscriptionsOnlyLog() {
        m_favorites.set(coins({"btc", "eth"}));
        makeFeed(false);
        connectFeed();
        // The fake confirms with every product of the socket.
        const QString line =
            debugLine(QStringLiteral("coinbase:subscribed -> CoinbaseSubscribes(product_ids: "
                                     "[\"BTC-USD\", \"ETH-USD\"], symbols: [\"btc\", \"eth\"])"));
        QTRY_VERIFY(m_log->contains(line));
        QCOMPARE(m_coinbase->subscribed, (QStringList{"BTC-USD", "ETH-USD"}));

        // A confirmation that differs changes nothing either.
        pushText(R"({"type": "subscriptions", "channels": [{"name": "ticker",
                     "product_ids": ["SOL-USD"]}]})");
        QVERIFY(m_log->contains(debugLine(
            QStringLiteral("coinbase:subscribed -> CoinbaseSubscribes(product_ids: [\"SOL-USD\"], "
                           "symbols: [\"sol\"])"))));
        // An empty channels list logs product_ids as nil and symbols as an empty list.
        pushText(R"({"type": "subscriptions", "channels": []})");
        QVERIFY(m_log->contains(debugLine(QStringLiteral(
            "coinbase:subscribed -> CoinbaseSubscribes(product_ids: nil, symbols: [])"))));
        QCOMPARE(m_coinbase->subscribed, (QStringList{"BTC-USD", "ETH-USD"}));
    }

    // Frames other than ticker and subscriptions are logged as indented JSON with a trailing
    // newline. Text that is not JSON is logged as null.
    void otherFramesAreLoggedWhole_data() {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("logged");
        QTest::newRow("heartbeat") << R"({"type":"heartbeat"})"
                                   << "{\n    \"type\": \"heartbeat\"\n}\n";
        QTest::newRow("no type") << R"({"x":1})"
                                 << "{\n    \"x\": 1\n}\n";
        QTest::newRow("not JSON") << "hello"
                                  << "null";
    }

    void otherFramesAreLoggedWhole() {
        QFETCH(QString, frame);
        QFETCH(QString, logged);
        makeFeed(false);
        connectFeed();
        pushText(frame);
        QCOMPARE(m_log->lines().last(), debugLine(logged));
        QVERIFY(m_coinbase->tickerBasket.isEmpty());
    }

    // A closing handshake logs the close reason and code but keeps tickerBasket and subscribed. A
    // lost transport goes through the error path and clears both.
    void socketLoss_data() {
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("emptied");
        QTest::newRow("closing handshake: disconnected") << true << false;
        QTest::newRow("transport lost: error") << false << true;
    }

    void socketLoss() {
        QFETCH(bool, close);
        QFETCH(bool, emptied);
        m_favorites.set(coins({"eth"}));
        makeFeed(false);
        connectFeed();
        QTRY_COMPARE(m_coinbase->subscribed, QStringList{"ETH-USD"});
        m_feed->sendTicker("ETH-USD", "3100.5");
        QTRY_VERIFY(m_coinbase->tickerBasket.contains("eth"));

        if (close)
            m_feed->closeLatest(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("bye"));
        else
            m_feed->abortLatest();
        QTRY_VERIFY(!m_coinbase->isConnected());
        QCOMPARE(m_coinbase->tickerBasket.isEmpty(), emptied);
        QCOMPARE(m_coinbase->subscribed.isEmpty(), emptied);
        if (close) {
            QVERIFY(m_log->contains(
                QStringLiteral("coinbase:websocket is disconnected: bye with code: 1001")));
        } else {
            // Only the prefix is checked, since the text after it comes from the transport's own
            // error message.
            QVERIFY(std::any_of(m_log->lines().cbegin(), m_log->lines().cend(),
                                [](const QString &line) {
                                    return line.startsWith(QStringLiteral("\"coinabse error: "));
                                }));
        }
    }

    // Error and Cancelled each log one line, clear the state and leave the feed disconnected.
    // Ping, Pong, ViabilityChanged and ReconnectSuggested change nothing visible. Binary logs the
    // byte count, 3 for "abc", and keeps the state.
    void injectedEvents_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("logged");
        QTest::addColumn<bool>("emptied");
        using Kind = WebSocketEvent::Kind;
        QTest::newRow("error") << int(Kind::Error) << QStringList{debugLine("coinabse error: boom")}
                               << true;
        QTest::newRow("cancelled")
            << int(Kind::Cancelled) << QStringList{debugLine("coinbase canneled!")} << true;
        QTest::newRow("ping") << int(Kind::Ping) << QStringList{} << false;
        QTest::newRow("pong") << int(Kind::Pong) << QStringList{} << false;
        QTest::newRow("viability") << int(Kind::ViabilityChanged) << QStringList{} << false;
        QTest::newRow("reconnect suggested")
            << int(Kind::ReconnectSuggested) << QStringList{} << false;
        QTest::newRow("binary") << int(Kind::Binary) << QStringList{"coinbase:Received data: 3"}
                                << false;
    }

    void injectedEvents() {
        QFETCH(int, kind);
        QFETCH(QStringList, logged);
        QFETCH(bool, emptied);
        m_favorites.set(coins({"eth"}));
        // With no confirmation answers, no subscription line can land among the lines compared
        // below.
        m_feed->setAnswerSubscriptions(false);
        makeFeed(false);
        connectFeed();
        QTRY_COMPARE(m_coinbase->subscribed, QStringList{"ETH-USD"});
        m_feed->sendTicker("ETH-USD", "3100.5");
        QTRY_VERIFY(m_coinbase->tickerBasket.contains("eth"));
        const qsizetype before = m_log->lines().size();

        WebSocketEvent event = socketEvent(WebSocketEvent::Kind(kind));
        event.error = QStringLiteral("boom");
        event.data = "abc";
        m_coinbase->handleSocketEvent(event);
        QCOMPARE(m_log->lines().mid(before), logged);
        QCOMPARE(m_coinbase->tickerBasket.isEmpty(), emptied);
        QCOMPARE(m_coinbase->subscribed.isEmpty(), emptied);
        QCOMPARE(m_coinbase->isConnected(), !emptied);
    }

    // isBroken compares the time since lastMsgTime with one minute: at exactly 60000 ms the feed
    // still counts as alive, and at 60001 ms it is broken.
    void brokenAfterAMinuteOfSilence_data() {
        QTest::addColumn<int>("silentMs");
        QTest::addColumn<bool>("broken");
        QTest::newRow("just now") << 0 << false;
        QTest::newRow("a minute exactly") << 60000 << false;
        QTest::newRow("just over a minute") << 60001 << true;
    }

    void brokenAfterAMinuteOfSilence() {
        QFETCH(int, silentMs);
        QFETCH(bool, broken);
        makeFeed(false);
        // A feed that has had no message yet counts as broken.
        QVERIFY(m_coinbase->isBroken());
        m_coinbase->lastMsgTime = m_clock.now();
        m_clock.advance(std::chrono::milliseconds(silentMs));
        QCOMPARE(m_coinbase->isBroken(), broken);
    }

    void silentSocketIsReplacedWithin90Seconds() {
        m_favorites.set(coins({"btc"}));
        // Without confirmations, the heartbeat stays the last message, so the silence is measured
        // from it.
        m_feed->setAnswerSubscriptions(false);
        makeFeed(false);
        connectFeed();
        pushText(R"({"type":"heartbeat"})");
        WebSocketClient *first = m_coinbase->socket();

        // The checker's ticks, 30 seconds apart.
        m_clock.advance(30s);
        m_coinbase->checkConnection();
        m_clock.advance(30s);
        m_coinbase->checkConnection();
        QCOMPARE(m_coinbase->socket(), first);
        QCOMPARE(m_log->count(debugLine("check coinbase connection... is broken? false")), 2);

        m_clock.advance(30s);
        m_coinbase->checkConnection();
        QVERIFY(m_log->contains(debugLine("Coinbase may broken, try to connect")));
        QVERIFY(m_coinbase->socket() != first);
        QTRY_COMPARE(m_feed->connectionCount(), 2);
        // The new socket subscribes the favourites afresh.
        QTRY_COMPARE(m_feed->subscribeMessages().size(), 2);
        // Connection 1 is the second one, counted from zero, so the new subscribe went out on the
        // new socket.
        QCOMPARE(m_feed->frames().last().connection, 1);
        QTRY_COMPARE(m_coinbase->subscribed, QStringList{"BTC-USD"});
    }

    // connect clears tickerBasket and subscribed at once but keeps lastMsgTime, then opens a
    // second connection.
    void connectStartsAfresh() {
        makeFeed(false);
        connectFeed();
        m_feed->sendTicker("ETH-USD", "3100.5");
        QTRY_VERIFY(m_coinbase->tickerBasket.contains("eth"));
        const auto lastMessage = m_coinbase->lastMsgTime;
        m_coinbase->connect();
        QVERIFY(m_coinbase->tickerBasket.isEmpty());
        QVERIFY(m_coinbase->subscribed.isEmpty());
        QCOMPARE(m_coinbase->lastMsgTime, lastMessage);
        QTRY_COMPARE(m_feed->connectionCount(), 2);
    }

    // Last: the shared instances it makes live on for the rest of the process.
    void nothingRunsBeforeFirstAccess() {
        FakeMarketService market;
        QVERIFY(market.start());
        market.setMarkets(R"([{"id": "bitcoin", "symbol": "btc", "current_price": 64000.5},
                              {"id": "ethereum", "symbol": "eth", "current_price": 3200.25}])");
        // The favourites are stored as market ids, and the market answer supplies their symbols
        // btc and eth.
        SettingsKeys::favoriteCoins().setValue({"bitcoin", "ethereum"});
        qputenv("QUILLMORE_COINGECKO_URL", market.baseUrl().toEncoded());
        qputenv("QUILLMORE_COINBASE_API_URL", m_api->baseUrl().toEncoded());
        qputenv("QUILLMORE_COINBASE_FEED_URL", m_feed->baseUrl().toEncoded());
        // The remaining services point at a local address, so none of them reaches the network.
        for (const char *name :
             {"QUILLMORE_BINANCE_STREAM_URL", "QUILLMORE_BINANCE_API_URL", "QUILLMORE_RATES_URL"})
            qputenv(name, "http://127.0.0.1:9");

        // The program's composition root, and the whole market side running: probe, polls,
        // live feed, fallback prices.
        ProductionServices production;
        DataCenter *dc = DataCenter::shared();
        QTRY_COMPARE(dc->favoriteCoins().size(), 2);
        QTRY_VERIFY(dc->isTimerActive());
        QTRY_VERIFY(m_log->contains(debugLine(QStringLiteral("Update coins from CoinGecko"))));
        // The market side is running and polling, yet nothing has probed or connected to Coinbase.
        QCOMPARE(m_api->requestCount(rootPath), 0);
        QCOMPARE(m_feed->connectionCount(), 0);

        // The first access starts it: probe, checker, socket, the favourites subscribed.
        CoinbaseWebsocket *feed = CoinbaseWebsocket::shared();
        QTRY_COMPARE(m_api->requestCount(rootPath), 1);
        QTRY_COMPARE(m_feed->connectionCount(), 1);
        QTRY_COMPARE(m_feed->subscribeMessages().size(), 1);
        QCOMPARE(productIds(m_feed->subscribeMessages().first()),
                 (QStringList{"BTC-USD", "ETH-USD"}));
        QTRY_COMPARE(feed->subscribed, (QStringList{"BTC-USD", "ETH-USD"}));
        // Later calls return the same instance.
        QCOMPARE(CoinbaseWebsocket::shared(), feed);
    }
};

QTEST_GUILESS_MAIN(TestCoinbaseWebsocket)
#include "tst_coinbasewebsocket.moc"
