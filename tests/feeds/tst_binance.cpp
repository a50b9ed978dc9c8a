/*
 * Drives the Binance feed against a local fake websocket stream, a fake HTTP ping endpoint and a
 * manual clock, and checks connection, subscription, ticker and socket-loss behaviour through the
 * feed's public state and its captured log lines. init starts the fakes and empties the favourites
 * before each test, makeFeed builds the feed on top of them, and cleanup destroys the feed before
 * the fakes. The helpers wait on observable effects instead of sleeping: connectFeed waits for a
 * new connection and the connected line, flushFrames uses a list request as an ordering barrier,
 * and pushText advances the clock so that lastMsgTime proves a frame was handled. Many tests are
 * data-driven through their _data rows.
 */
#include "FakeBinanceStream.h"
#include "FakeHttpService.h"
#include "LogCapture.h"
#include "ManualClock.h"
#include "TestEnvironment.h"
#include "feeds/Binance.h"
#include "platform/ConnectivityMonitor.h"
#include "platform/DispatchTimer.h"
#include "platform/WebSocketClient.h"

#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Path the feed's reachability probe requests on the fake HTTP service; init answers it with 200,
// so the exchange counts as reachable unless a test sets 503.
const QString pingPath = QStringLiteral("/api/v3/ping");
// The stream every connect starts with: the socket path is /ws/ followed by it, and after connect
// subscribed holds only it.
const QString btcStream = QStringLiteral("btcusdt@miniTicker");
// Raw connected line; counting it is how connectFeed and other tests tell that a connect has
// finished.
const QString connectedLine = QStringLiteral("binance websocket is connected: [:]");

// Builds a stream name without changing case, e.g. "eth" gives "ethusdt@miniTicker".
QString stream(const QString &symbol) {
    return symbol + QStringLiteral("usdt@miniTicker");
}

// Expected debug lines are compared in their Log::quoted form, while lines such as connectedLine
// are compared raw.
QString debugLine(const QString &text) {
    return Log::quoted(text);
}

// Favourite coins with the given symbols; an empty symbol makes a coin without one.
QList<CoinPtr> coins(const QStringList &symbols) {
    QList<CoinPtr> out;
    for (const QString &symbol : symbols) {
        auto coin = std::make_shared<Coin>();
        // The id comes from the symbol, so an empty symbol gives "id-" and a repeated symbol gives
        // a repeated id.
        coin->id = QStringLiteral("id-") + symbol;
        // Leaving symbol unset is what the coin-without-symbol row relies on.
        if (!symbol.isEmpty())
            coin->symbol = symbol;
        out.append(coin);
    }
    return out;
}

// Returns the params array of a captured request as strings; a missing params gives an empty list
// and any non-string element becomes an empty string.
QStringList params(const QJsonObject &request) {
    QStringList out;
    for (const QJsonValue v : request.value(QStringLiteral("params")).toArray())
        out.append(v.toString());
    return out;
}

// A bare event of one kind, so handleSocketEvent can be called directly with no socket behind it.
WebSocketEvent socketEvent(WebSocketEvent::Kind kind) {
    WebSocketEvent e;
    e.kind = kind;
    return e;
}

} // namespace

// QtTest runs init before and cleanup after each private slot, so every test gets fresh fakes and
// a fresh log.
class TestBinance : public QObject {
    Q_OBJECT

private:
    // With withProbe false the feed gets no network manager, and those tests open the socket
    // themselves; the favourites lambda hands out m_favorites itself, so any set call made after
    // construction reaches the feed.
    void makeFeed(bool withProbe) {
        Binance::Services services;
        services.network = withProbe ? &m_network : nullptr;
        services.streamUrl = m_stream->baseUrl();
        services.apiUrl = m_api->baseUrl();
        services.clock = &m_clock;
        services.favoriteCoins = [this] { return &m_favorites; };
        m_feed = std::make_unique<Binance>(services);
    }

    // Opens a socket to the fake and waits until it is connected and the favourites are
    // subscribed.
    void connectFeed() {
        // Taking both counts first lets the waits work for a second connect in the same test, as
        // in droppedSocketNeverReachesTheFeed.
        const int connectedBefore = m_log->count(connectedLine);
        const int connections = m_stream->connectionCount();
        m_feed->connect();
        QTRY_COMPARE(m_stream->connectionCount(), connections + 1);
        QTRY_COMPARE(m_log->count(connectedLine), connectedBefore + 1);
    }

    // Waits until the fake has the checker's list request; frames go in order on one socket, so
    // whatever was sent before it has arrived too.
    void flushFrames() {
        // Counting before sending keeps the barrier correct even when earlier list requests were
        // captured.
        const qsizetype before = m_stream->requests(QStringLiteral("LIST_SUBSCRIPTIONS")).size();
        m_feed->sendListSubscriptions();
        QTRY_COMPARE(m_stream->requests(QStringLiteral("LIST_SUBSCRIPTIONS")).size(), before + 1);
    }

    // Waits until the feed has the fake's answer to the request with this id, so that no answer
    // is still on its way.
    void waitForAnswer(int id) {
        // With btc and eth as favourites, id 1 is the SUBSCRIBE for eth, because a SUBSCRIBE's id
        // equals its number of params (see connectedSubscribesTheFavourites and
        // republishedFavourites).
        QTRY_VERIFY(m_log->contains(debugLine(QStringLiteral("Recieve ID:%1").arg(id))));
    }

    // Sends a text frame from the fake and waits until the feed has handled it.
    void pushText(const QString &text) {
        // Advancing first gives this frame a time that no earlier frame had, so the equality below
        // can only hold once this frame has been handled.
        m_clock.advance(1s);
        m_stream->sendText(text);
        QTRY_VERIFY(m_feed->lastMsgTime == m_clock.now());
    }

    // Given to the feed only by makeFeed(true), for its reachability probe.
    QNetworkAccessManager m_network;
    std::unique_ptr<FakeHttpService> m_api;
    std::unique_ptr<FakeBinanceStream> m_stream;
    // The feed reads this list through the services lambda; each set publishes new favourites to
    // it.
    Published<QList<CoinPtr>> m_favorites;
    // Supplies the time the feed reads for lastMsgTime, isBroken and each ticker's createdAt.
    ManualClock m_clock;
    std::unique_ptr<LogCapture> m_log;
    // Declared last, so it is also destroyed first.
    std::unique_ptr<Binance> m_feed;

private Q_SLOTS:
    // Runs once before all tests, not before each.
    void initTestCase() { TestEnvironment::isolateUserFolders(); }

    void init() {
        m_log = std::make_unique<LogCapture>();
        m_api = std::make_unique<FakeHttpService>();
        // The fakes must start before makeFeed, which reads their baseUrl.
        QVERIFY(m_api->start());
        m_api->setReply(pingPath, 200, "{}");
        m_stream = std::make_unique<FakeBinanceStream>();
        QVERIFY(m_stream->start());
        // Each test starts with no favourites and sets its own before makeFeed.
        m_favorites.set({});
    }

    void cleanup() {
        // The feed goes first, so its socket and any pending requests are gone before the fakes
        // they point at.
        m_feed.reset();
        m_stream.reset();
        m_api.reset();
        m_log.reset();
    }

    // With the probe, construction alone leads to one ping, a checker tick and a connection to the
    // btc stream, and the checker then repeats every 30 s.
    void firstCheckerTickConnects() {
        makeFeed(true);
        QTRY_COMPARE(m_stream->connectionCount(), 1);
        QCOMPARE(m_api->requestCount(pingPath), 1);
        QCOMPARE(m_stream->paths(), QStringList{"/ws/" + btcStream});
        QVERIFY(m_feed->binanceChecker());
        QVERIFY(m_feed->binanceChecker()->isActive());
        QCOMPARE(m_feed->binanceChecker()->interval(), std::chrono::milliseconds(30s));
        const QStringList expected{
            debugLine("Check binance connection... is broken? : true"),
            debugLine("Binance may broken, try to connect"),
            debugLine("Start Binance connection..."),
        };
        // Only the first three lines are fixed; later lines depend on socket timing.
        QCOMPARE(m_log->lines().mid(0, 3), expected);
        QTRY_VERIFY(m_log->contains(connectedLine));
    }

    // A 503 ping makes the monitor report disconnected, after which neither a checker nor a socket
    // exists and the fake sees no connection.
    void unreachableExchangeStartsNoChecker() {
        m_api->setReply(pingPath, 503, "down");
        makeFeed(true);
        QSignalSpy disconnected(m_feed->connectivity(), &ConnectivityMonitor::disconnected);
        QTRY_COMPARE(disconnected.size(), 1);
        QVERIFY(!m_feed->binanceChecker());
        QVERIFY(!m_feed->socket());
        QCOMPARE(m_stream->connectionCount(), 0);
    }

    void probeReportsEmptyAndRestartTheFeed() {
        m_favorites.set(coins({"btc", "eth"}));
        makeFeed(true);
        QTRY_VERIFY(m_log->contains(connectedLine));
        m_stream->sendMiniTicker("ETHUSDT", "3100.5");
        QTRY_VERIFY(m_feed->tickerBasket.contains("eth"));
        // Kept so the checker after recovery can be compared against it.
        DispatchTimer *checker = m_feed->binanceChecker();

        // Unreachable: the basket and the subscriptions go; socket and checker stay.
        QSignalSpy disconnected(m_feed->connectivity(), &ConnectivityMonitor::disconnected);
        m_api->setReply(pingPath, 503, "down");
        m_feed->connectivity()->checkConnectivity();
        QTRY_COMPARE(disconnected.size(), 1);
        QVERIFY(m_feed->tickerBasket.isEmpty());
        QVERIFY(m_feed->subscribed.isEmpty());
        QVERIFY(m_feed->socket());
        QVERIFY(m_feed->socket()->isConnected());
        QCOMPARE(m_feed->binanceChecker(), checker);
        QVERIFY(checker->isActive());

        // Reachable again: a new checker ticks at once; the stream is not silent, so it only
        // asks for the subscription list.
        m_log->clear();
        m_api->setReply(pingPath, 200, "{}");
        m_feed->connectivity()->checkConnectivity();
        QTRY_VERIFY(m_log->contains(debugLine("Check binance connection... is broken? : false")));
        QVERIFY(m_feed->binanceChecker() != checker);
        QTRY_COMPARE(m_stream->requests("LIST_SUBSCRIPTIONS").size(), 1);
        QTRY_COMPARE(m_feed->subscribed, (QStringList{btcStream, stream("eth")}));
        // Still one connection: recovery reused the existing socket.
        QCOMPARE(m_stream->connectionCount(), 1);
    }

    // connect resets subscribed to the btc stream and empties the basket, but leaves lastMsgTime
    // as it was and logs a single line.
    void connectStartsAfresh() {
        makeFeed(false);
        m_feed->tickerBasket.insert("xrp", BinanceMiniTicker{});
        m_feed->subscribed = QStringList{"xrpusdt@miniTicker"};
        // Five minutes old, so any change to lastMsgTime would show.
        const Clock::TimePoint lastFrame = m_clock.now() - 5min;
        m_feed->lastMsgTime = lastFrame;
        m_feed->connect();
        QCOMPARE(m_feed->subscribed, QStringList{btcStream});
        QVERIFY(m_feed->tickerBasket.isEmpty());
        QVERIFY(m_feed->lastMsgTime == lastFrame);
        QVERIFY(m_feed->socket());
        QCOMPARE(m_log->lines(), QStringList{debugLine("Start Binance connection...")});
        QTRY_COMPARE(m_stream->paths(), QStringList{"/ws/" + btcStream});
    }

    void connectedSubscribesTheFavourites() {
        m_favorites.set(coins({"btc", "eth", "ada"}));
        makeFeed(false);
        connectFeed();
        QTRY_COMPARE(m_stream->requests("SUBSCRIBE").size(), 1);
        const QJsonObject request = m_stream->requests("SUBSCRIBE").first();
        // btc is left out of the request because the socket path already carries it; the order
        // follows the favourites.
        QCOMPARE(params(request), (QStringList{stream("eth"), stream("ada")}));
        // The id equals the number of params, here 2.
        QCOMPARE(request.value("id").toInt(), 2);
        QCOMPARE(m_feed->subscribed, (QStringList{btcStream, stream("eth"), stream("ada")}));
        // Pretty-printed: members on separate indented lines.
        const QString frame = m_stream->frames().first().text;
        QVERIFY(frame.contains("\n    \"method\": \"SUBSCRIBE\""));
        QTRY_VERIFY(m_log->contains(
            debugLine(R"(["ethusdt@miniTicker", "adausdt@miniTicker"] subscribed)")));
    }

    void republishedFavourites_data() {
        QTest::addColumn<QStringList>("symbols");
        QTest::addColumn<QStringList>("requested");
        QTest::addColumn<QStringList>("subscribed");
        const QStringList initial{btcStream, stream("eth"), stream("ada")};
        // Every row starts with btc, eth and ada subscribed; requested is what a new SUBSCRIBE
        // must ask for, and an empty list means none is sent.
        QTest::newRow("unchanged") << QStringList{"btc", "eth", "ada"} << QStringList() << initial;
        QTest::newRow("one added")
            << QStringList{"btc", "eth", "ada", "sol"} << QStringList{stream("sol")}
            << initial + QStringList{stream("sol")};
        // Removing a favourite sends no request and keeps its stream in subscribed.
        QTest::newRow("one removed") << QStringList{"btc", "eth"} << QStringList() << initial;
        // A repeated symbol is requested only once.
        QTest::newRow("same symbol twice")
            << QStringList{"dot", "btc", "dot"} << QStringList{stream("dot")}
            << initial + QStringList{stream("dot")};
        // The symbol is lower-cased before the stream name is built.
        QTest::newRow("upper-case symbol") << QStringList{"XRP"} << QStringList{stream("xrp")}
                                           << initial + QStringList{stream("xrp")};
        // A coin without a symbol is skipped.
        QTest::newRow("coin without symbol") << QStringList{"btc", ""} << QStringList() << initial;
    }

    void republishedFavourites() {
        QFETCH(QStringList, symbols);
        QFETCH(QStringList, requested);
        QFETCH(QStringList, subscribed);
        m_favorites.set(coins({"btc", "eth", "ada"}));
        makeFeed(false);
        connectFeed();
        QTRY_COMPARE(m_stream->requests("SUBSCRIBE").size(), 1);
        // Drops the frames sent so far, so only requests caused by the republish are counted.
        m_stream->clearFrames();

        m_favorites.set(coins(symbols));
        // subscribed has already changed when set returns, before any frame can have reached the
        // fake.
        QCOMPARE(m_feed->subscribed, subscribed);
        // Acts as a barrier, so any SUBSCRIBE that was sent has arrived before counting, which
        // makes the zero case meaningful.
        flushFrames();
        const QList<QJsonObject> requests = m_stream->requests("SUBSCRIBE");
        if (requested.isEmpty()) {
            QCOMPARE(requests.size(), 0);
        } else {
            QCOMPARE(requests.size(), 1);
            QCOMPARE(params(requests.first()), requested);
            // The id is the count of requested streams, e.g. 1 for the one added row.
            QCOMPARE(requests.first().value("id").toInt(), int(requested.size()));
        }
    }

    // Without a socket, subscribe still records the names, lower-cased and with duplicates
    // removed, and it opens no socket.
    void subscribeWithoutSocketKeepsTheNames() {
        makeFeed(false);
        m_feed->subscribe({"eth", "ETH"});
        QCOMPARE(m_feed->subscribed, QStringList{stream("eth")});
        QVERIFY(!m_feed->socket());
    }

    // A reply to id 999 replaces subscribed with the server's list, which here drops btc and eth.
    void subscriptionListReplyReplacesSubscribed() {
        m_favorites.set(coins({"btc", "eth"}));
        makeFeed(false);
        connectFeed();
        QTRY_COMPARE(m_stream->requests("SUBSCRIBE").size(), 1);
        // The fake answers the next list request with these names.
        m_stream->setSubscriptionList(QStringList{stream("bnb"), stream("xrp")});
        m_feed->sendListSubscriptions();
        QTRY_COMPARE(m_feed->subscribed, (QStringList{stream("bnb"), stream("xrp")}));
        QVERIFY(m_log->contains(debugLine("Recieve ID:999")));
        QVERIFY(m_log->contains(debugLine("sync subscirbed")));
        QTRY_VERIFY(
            m_log->contains(debugLine("send LIST_SUBSCRIPTIONS(id : 999) query to Binance")));
        const QJsonObject request = m_stream->requests("LIST_SUBSCRIPTIONS").first();
        QCOMPARE(request.value("id").toInt(), 999);
        QCOMPARE(request.size(), 2);
    }

    void textFrames_data() {
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QStringList>("subscribed");
        QTest::addColumn<QStringList>("logged");
        const QStringList before{btcStream, stream("eth")};
        // Only a reply with numeric id 999 and an array result syncs subscribed; a reply to any
        // other id is logged and ignored.
        QTest::newRow("reply to another id")
            << R"({"result": null, "id": 5})" << before << QStringList{debugLine("Recieve ID:5")};
        QTest::newRow("reply without id")
            << R"({"result": []})" << before << QStringList{debugLine("Recieve ID:null")};
        // A text "999" does not match, and it is logged with its quotes.
        QTest::newRow("id 999 as text") << R"({"result": [], "id": "999"})" << before
                                        << QStringList{debugLine(R"(Recieve ID:"999")")};
        // A 999 reply without an array empties subscribed.
        QTest::newRow("999 without an array")
            << R"({"result": null, "id": 999})" << QStringList()
            << QStringList{debugLine("Recieve ID:999"), debugLine("sync subscirbed")};
        // Elements are turned into text: numbers keep their value, while booleans and null become
        // empty strings.
        QTest::newRow("999 with mixed elements")
            << R"({"result": ["a@miniTicker", 7, 1.5, true, null], "id": 999})"
            << QStringList{"a@miniTicker", "7", "1.5", "", ""}
            << QStringList{debugLine("Recieve ID:999"), debugLine("sync subscirbed")};
        // Events other than miniTicker change nothing and log nothing.
        QTest::newRow("another event")
            << R"({"e": "trade", "s": "ETHUSDT", "p": "1"})" << before << QStringList();
        QTest::newRow("event kind not text")
            << R"({"e": 24, "s": "ETHUSDT"})" << before << QStringList();
        // Frames that do not parse, or that are not objects, are ignored without a log line.
        QTest::newRow("not JSON") << "garbage{" << before << QStringList();
        QTest::newRow("JSON number") << "999" << before << QStringList();
    }

    void textFrames() {
        QFETCH(QString, frame);
        QFETCH(QStringList, subscribed);
        QFETCH(QStringList, logged);
        m_favorites.set(coins({"btc", "eth"}));
        makeFeed(false);
        connectFeed();
        // Waits for the answer to the eth SUBSCRIBE, so it cannot arrive during the logged part.
        waitForAnswer(1);
        // Seeds the basket with eth, so the final check shows that no row touched it.
        pushText(R"({"e": "24hrMiniTicker", "s": "ETHUSDT", "c": "3100.5"})");
        // From here on, only lines caused by the row's frame are compared.
        m_log->clear();

        pushText(frame);
        QCOMPARE(m_feed->subscribed, subscribed);
        QCOMPARE(m_log->lines(), logged);
        QCOMPARE(m_feed->tickerBasket.keys(), QStringList{"eth"});
    }

    void miniTickerEventsFillTheBasket() {
        m_favorites.set(coins({"eth"}));
        makeFeed(false);
        connectFeed();
        m_clock.advance(1s);
        const Clock::TimePoint arrival = m_clock.now();
        // The fake fills open, high and low with the fixed values checked below.
        m_stream->sendMiniTicker("ETHUSDT", "3100.50000000");
        QTRY_VERIFY(m_feed->tickerBasket.contains("eth"));
        BinanceMiniTicker eth = m_feed->tickerBasket.value("eth");
        QCOMPARE(eth.close, QStringLiteral("3100.50000000"));
        QCOMPARE(eth.tickerName, QStringLiteral("ETHUSDT"));
        QCOMPARE(eth.symbol, QStringLiteral("eth"));
        QCOMPARE(eth.open, QStringLiteral("1.00000000"));
        QCOMPARE(eth.high, QStringLiteral("2.00000000"));
        QCOMPARE(eth.low, QStringLiteral("0.50000000"));
        QVERIFY(eth.createdAt == arrival);
        // A time in milliseconds since the epoch does not fit in 32 bits.
        QCOMPARE(eth.timestamp, std::optional<qint32>());

        // The next event replaces the entry as a whole.
        m_clock.advance(2s);
        // E is small enough for qint32, so it is kept.
        pushText(R"({"e": "24hrMiniTicker", "E": 123456, "s": "ETHUSDT", "c": "3101"})");
        eth = m_feed->tickerBasket.value("eth");
        QCOMPARE(eth.close, QStringLiteral("3101"));
        // Fields missing from the new event come out empty rather than carried over from the
        // previous entry.
        QCOMPARE(eth.open, std::optional<QString>());
        QCOMPARE(eth.timestamp, std::optional<qint32>(123456));
        QVERIFY(eth.createdAt == m_clock.now());
        QCOMPARE(m_feed->tickerBasket.size(), 1);
    }

    // A stream sending ever new symbols grew the basket (and the program) without bound.
    void unsubscribedStreamsStayOutOfTheBasket() {
        m_favorites.set(coins({"btc"}));
        makeFeed(false);
        connectFeed();
        for (const char *market : {"ETHUSDT", "XRPUSDT", "DOGEUSDT"})
            pushText(QStringLiteral(R"({"e": "24hrMiniTicker", "s": "%1", "c": "1"})")
                         .arg(QLatin1String(market)));
        // Only btc is a favourite, so only its ticker is kept.
        pushText(R"({"e": "24hrMiniTicker", "s": "BTCUSDT", "c": "64000"})");
        QCOMPARE(m_feed->tickerBasket.keys(), QStringList{"btc"});
    }

    // The count of subscribed streams emptied while the socket runs on (a probe flap) or a
    // subscription list that leaves a stream out: its events kept coming and were dropped, so
    // the prices fell back to older sources.
    void favouriteStreamsFillTheBasketWhateverIsCountedSubscribed_data() {
        QTest::addColumn<bool>("probeFlap");
        QTest::newRow("probe flap") << true;
        QTest::newRow("subscription list leaves it out") << false;
    }

    void favouriteStreamsFillTheBasketWhateverIsCountedSubscribed() {
        QFETCH(bool, probeFlap);
        m_favorites.set(coins({"btc", "eth"}));
        makeFeed(true);
        QTRY_VERIFY(m_log->contains(connectedLine));
        waitForAnswer(1);
        if (probeFlap) {
            QSignalSpy disconnected(m_feed->connectivity(), &ConnectivityMonitor::disconnected);
            m_api->setReply(pingPath, 503, "down");
            m_feed->connectivity()->checkConnectivity();
            QTRY_COMPARE(disconnected.size(), 1);
            QVERIFY(m_feed->subscribed.isEmpty());
        } else {
            m_stream->setSubscriptionList(QStringList{btcStream});
            m_feed->sendListSubscriptions();
            QTRY_COMPARE(m_feed->subscribed, QStringList{btcStream});
        }
        pushText(R"({"e": "24hrMiniTicker", "s": "ETHUSDT", "c": "3100.5"})");
        // eth is a favourite, so its event is kept even though subscribed lacks it.
        QCOMPARE(m_feed->tickerBasket.keys(), QStringList{"eth"});
        QCOMPARE(m_feed->tickerBasket.value("eth").close, QStringLiteral("3100.5"));
    }

    // Favourites published while a new socket is still connecting: the frame is dropped, so the
    // names must not count as subscribed, or the new socket never asks for them.
    void publicationWhileConnectingIsSubscribedOnceConnected() {
        m_favorites.set(coins({"btc"}));
        makeFeed(false);
        connectFeed();
        QCOMPARE(m_stream->requests("SUBSCRIBE").size(), 0);

        const int connected = m_log->count(connectedLine);
        // A second connect replaces the socket, and the new one is not yet connected when the call
        // returns.
        m_feed->connect();
        QVERIFY(!m_feed->socket()->isConnected());
        m_favorites.set(coins({"btc", "eth"}));
        QCOMPARE(m_feed->subscribed, QStringList{btcStream});

        QTRY_COMPARE(m_log->count(connectedLine), connected + 1);
        QTRY_COMPARE(m_stream->requests("SUBSCRIBE").size(), 1);
        // Once connected, only eth is requested, because btc comes from the socket path.
        QCOMPARE(params(m_stream->requests("SUBSCRIBE").first()), QStringList{stream("eth")});
        QCOMPARE(m_feed->subscribed, (QStringList{btcStream, stream("eth")}));
    }

    void miniTickerWithoutCoinSymbolIsDropped_data() {
        QTest::addColumn<QString>("frame");
        QTest::newRow("no s") << R"({"e": "24hrMiniTicker", "c": "1"})";
        // Removing the quote leaves no coin symbol.
        QTest::newRow("s is the quote only") << R"({"e": "24hrMiniTicker", "s": "USDT", "c": "1"})";
        // Shorter than the quote suffix, so no coin part can be taken from it.
        QTest::newRow("s too short") << R"({"e": "24hrMiniTicker", "s": "BT", "c": "1"})";
        QTest::newRow("s not text") << R"({"e": "24hrMiniTicker", "s": 12345, "c": "1"})";
    }

    void miniTickerWithoutCoinSymbolIsDropped() {
        QFETCH(QString, frame);
        makeFeed(false);
        connectFeed();
        pushText(frame);
        QVERIFY(m_feed->tickerBasket.isEmpty());
    }

    void brokenAfterAMinuteOfSilence_data() {
        QTest::addColumn<std::optional<std::chrono::milliseconds>>("age");
        QTest::addColumn<bool>("broken");
        // A feed that has never received a frame counts as broken.
        QTest::newRow("no frame yet") << std::optional<std::chrono::milliseconds>() << true;
        QTest::newRow("10 s") << std::optional<std::chrono::milliseconds>(10s) << false;
        // Exactly 60 s is still fine; only a silence longer than a minute counts, as the 60001 ms
        // row shows.
        QTest::newRow("exactly a minute") << std::optional<std::chrono::milliseconds>(60s) << false;
        QTest::newRow("a minute and a moment")
            << std::optional<std::chrono::milliseconds>(60001ms) << true;
    }

    void brokenAfterAMinuteOfSilence() {
        QFETCH(std::optional<std::chrono::milliseconds>, age);
        QFETCH(bool, broken);
        makeFeed(false);
        if (age)
            m_feed->lastMsgTime = m_clock.now() - *age;
        QCOMPARE(m_feed->isBroken(), broken);
    }

    // Any text frame refreshes lastMsgTime, whether it parses or not.
    void nonJsonFrameRefreshesLastMsgTime() {
        makeFeed(false);
        connectFeed();
        m_clock.advance(42s);
        m_stream->sendText("\x01 not json at all");
        QTRY_VERIFY(m_feed->lastMsgTime == m_clock.now());
    }

    void checkerReconnectsOnceSilentForOverAMinute() {
        makeFeed(false);
        connectFeed();
        pushText(R"({"e": "24hrMiniTicker", "s": "ETHUSDT", "c": "1"})");

        // At exactly 60 s of silence the check only asks for the subscription list.
        m_clock.advance(60s);
        m_log->clear();
        m_feed->checkConnection();
        QCOMPARE(m_log->lines(),
                 QStringList{debugLine("Check binance connection... is broken? : false")});
        QTRY_COMPARE(m_stream->requests("LIST_SUBSCRIPTIONS").size(), 1);
        // The answer is a frame: the stream is alive again.
        QTRY_VERIFY(m_feed->lastMsgTime == m_clock.now());

        // Just over a minute after the answer, the check reconnects.
        m_clock.advance(60001ms);
        m_log->clear();
        m_feed->checkConnection();
        QCOMPARE(m_log->lines().mid(0, 3),
                 (QStringList{debugLine("Check binance connection... is broken? : true"),
                              debugLine("Binance may broken, try to connect"),
                              debugLine("Start Binance connection...")}));
        QTRY_COMPARE(m_stream->connectionCount(), 2);
        // The new socket starts with only btc counted, since there are no favourites here.
        QCOMPARE(m_feed->subscribed, QStringList{btcStream});
    }

    void socketLossEmptiesTheFeed_data() {
        QTest::addColumn<bool>("handshake");
        QTest::addColumn<QStringList>("logged");
        QTest::newRow("closing handshake")
            << true << QStringList{"binance websocket is disconnected: bye with code: 1001"};
        QTest::newRow("dropped connection") << false << QStringList{debugLine("websocket:error!")};
    }

    void socketLossEmptiesTheFeed() {
        QFETCH(bool, handshake);
        QFETCH(QStringList, logged);
        m_favorites.set(coins({"btc", "eth"}));
        makeFeed(false);
        connectFeed();
        waitForAnswer(1);
        pushText(R"({"e": "24hrMiniTicker", "s": "ETHUSDT", "c": "1"})");
        QVERIFY(!m_feed->subscribed.isEmpty());
        m_log->clear();

        if (handshake)
            m_stream->closeLatest(QWebSocketProtocol::CloseCodeGoingAway, "bye");
        else
            m_stream->abortLatest();
        QTRY_VERIFY(m_feed->tickerBasket.isEmpty());
        QVERIFY(m_feed->subscribed.isEmpty());
        QCOMPARE(m_log->lines().mid(0, logged.size()), logged);
        // One report per loss.
        QCOMPARE(m_log->lines().size(), logged.size() + (handshake ? 0 : 1));
        // The feed still holds a socket afterwards; nothing here removes it.
        QVERIFY(m_feed->socket());
    }

    // A cancelled event is handled like a loss: both the basket and subscribed are emptied.
    void cancelledEventEmptiesTheFeed() {
        makeFeed(false);
        m_feed->tickerBasket.insert("eth", BinanceMiniTicker{});
        m_feed->subscribed = QStringList{btcStream};
        m_feed->handleSocketEvent(socketEvent(WebSocketEvent::Kind::Cancelled));
        QVERIFY(m_feed->tickerBasket.isEmpty());
        QVERIFY(m_feed->subscribed.isEmpty());
        QCOMPARE(m_log->lines(), QStringList{debugLine("websocket:cancelled!")});
    }

    // The error text is logged after the error marker.
    void errorEventLogsAroundTheClearing() {
        makeFeed(false);
        m_feed->tickerBasket.insert("eth", BinanceMiniTicker{});
        WebSocketEvent error = socketEvent(WebSocketEvent::Kind::Error);
        error.error = QStringLiteral("Connection reset");
        m_feed->handleSocketEvent(error);
        QVERIFY(m_feed->tickerBasket.isEmpty());
        QCOMPARE(m_log->lines(),
                 (QStringList{debugLine("websocket:error!"), debugLine("Connection reset")}));
    }

    void otherEventsChangeNothing_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("logged");
        QTest::newRow("binary") << int(WebSocketEvent::Kind::Binary)
                                << debugLine("Received data: 3 bytes");
        QTest::newRow("pong") << int(WebSocketEvent::Kind::Pong) << debugLine("websocket:pong");
        QTest::newRow("ping") << int(WebSocketEvent::Kind::Ping) << debugLine("websocket:ping");
        QTest::newRow("viability") << int(WebSocketEvent::Kind::ViabilityChanged)
                                   << debugLine("websocket:viabilityChanged");
        QTest::newRow("reconnect suggested") << int(WebSocketEvent::Kind::ReconnectSuggested)
                                             << debugLine("websocket:reconnectSuggested");
    }

    void otherEventsChangeNothing() {
        QFETCH(int, kind);
        QFETCH(QString, logged);
        makeFeed(false);
        m_feed->tickerBasket.insert("eth", BinanceMiniTicker{});
        m_feed->subscribed = QStringList{btcStream};
        WebSocketEvent e = socketEvent(WebSocketEvent::Kind(kind));
        // data and flag are set so that any kind reading them would show a change; the binary row
        // logs the byte count of data, here 3.
        e.data = "abc";
        e.flag = true;
        m_feed->handleSocketEvent(e);
        QCOMPARE(m_feed->tickerBasket.keys(), QStringList{"eth"});
        QCOMPARE(m_feed->subscribed, QStringList{btcStream});
        // None of these kinds refresh lastMsgTime.
        QVERIFY(!m_feed->lastMsgTime);
        QCOMPARE(m_log->lines(), QStringList{logged});
    }

    // A binary frame only logs its size and does not count as a message for lastMsgTime.
    void binaryFrameIsLoggedOnly() {
        makeFeed(false);
        connectFeed();
        m_stream->sendBinary(QByteArray(5, 'x'));
        QTRY_VERIFY(m_log->contains(debugLine("Received data: 5 bytes")));
        QVERIFY(!m_feed->lastMsgTime);
    }

    void droppedSocketNeverReachesTheFeed() {
        m_favorites.set(coins({"btc", "eth"}));
        makeFeed(false);
        connectFeed();
        QTRY_COMPARE(m_stream->requests("SUBSCRIBE").size(), 1);
        WebSocketClient *first = m_feed->socket();

        // The second connectFeed replaces the socket and waits for the new connection.
        connectFeed();
        QVERIFY(m_feed->socket() != first);
        QTRY_COMPARE(m_stream->requests("SUBSCRIBE").size(), 2);
        // The old socket's end reaches nobody.
        m_stream->sendMiniTicker("ETHUSDT", "1");
        QTRY_VERIFY(m_feed->tickerBasket.contains("eth"));
        // No disconnect line and no error marker from the old socket appears in the log.
        for (const QString &line : m_log->lines()) {
            QVERIFY2(!line.startsWith("binance websocket is disconnected"), qPrintable(line));
            QVERIFY2(line != debugLine("websocket:error!"), qPrintable(line));
        }
        // subscribed reflects the new socket's subscription, with no emptying caused by the old
        // socket.
        QCOMPARE(m_feed->subscribed, (QStringList{btcStream, stream("eth")}));
    }

    // The secure fake's peer cannot be verified, so the socket reports an error, never logs the
    // connected line, and the fake counts no connection.
    void unverifiedPeerIsRefused() {
        FakeBinanceStream secure;
        QVERIFY(secure.startSecure());
        // There is no network and no apiUrl here, so no probe runs.
        Binance::Services services;
        services.streamUrl = secure.baseUrl();
        services.clock = &m_clock;
        services.favoriteCoins = [this] { return &m_favorites; };
        m_feed = std::make_unique<Binance>(services);
        m_feed->connect();
        QTRY_VERIFY(m_log->contains(debugLine("websocket:error!")));
        QVERIFY(!m_log->contains(connectedLine));
        QCOMPARE(secure.connectionCount(), 0);
        QVERIFY(m_feed->subscribed.isEmpty());
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestBinance)
#include "tst_binance.moc"
