/*
 * Tests CoinbaseHttp against a FakeHttpService that is started afresh for each test, with a
 * ManualClock so ticker timestamps can be compared exactly. Each test sets the reply for the stats
 * path, calls fetch, and waits for the update line to be logged before it reads the tickers map or
 * ticker(). The tests cover the request that is sent, how each product entry of the JSON object
 * becomes a ticker, how each later answer replaces the whole map, and how unusable answers leave
 * the map unchanged.
 */
#include "FakeHttpService.h"
#include "LogCapture.h"
#include "ManualClock.h"
#include "TestEnvironment.h"
#include "feeds/CoinbaseHttp.h"
#include "platform/HttpClient.h"

#include <QNetworkAccessManager>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Path on the service that fetch requests. Every reply in these tests is set on it.
const QString statsPath = QStringLiteral("/products/stats");
// Quoted form of the line logged for each fetch. In the error cases it comes before the error
// line.
const QString updateLine = Log::quoted(QStringLiteral("Update coins from CoinbaseHttp"));

// Builds a stats answer from a BTC-USD entry given as raw JSON text plus a fixed ETH-EUR entry.
// For example, stats("64000.5") makes BTC-USD a bare number instead of an object.
QByteArray stats(const QByteArray &btcUsd) {
    return R"({"BTC-USD": )" + btcUsd +
           R"(, "ETH-EUR": {"stats_24hour": {"open": "3000", "last": "3100.25"}}})";
}

} // namespace

// init gives each test a new service and a new CoinbaseHttp. The network manager and clock live
// for the whole run, so the clock keeps its advances across tests.
class TestCoinbaseHttp : public QObject {
    Q_OBJECT

private:
    // Fetches once from the fake and waits for the answer to be handled.
    void fetchOnce() {
        // The capture starts before fetch so the update line cannot be logged before it is
        // listening.
        LogCapture log;
        m_coinbase->fetch();
        // QTRY_VERIFY keeps running the event loop until the condition holds or it times out,
        // which lets the network reply arrive.
        QTRY_VERIFY(log.contains(updateLine));
    }

    QNetworkAccessManager m_network;
    // Recreated in init, so each test starts with no replies set and no requests recorded.
    std::unique_ptr<FakeHttpService> m_service;
    ManualClock m_clock;
    // Reset first in cleanup, before the service it talks to.
    std::unique_ptr<CoinbaseHttp> m_coinbase;

private Q_SLOTS:
    // Keeps the tests away from the user's own folders.
    void initTestCase() { TestEnvironment::isolateUserFolders(); }

    void init() {
        m_service = std::make_unique<FakeHttpService>();
        QVERIFY(m_service->start());
        // The object under test reads the clock given here, which is why createdAt can be compared
        // with m_clock.now().
        m_coinbase = std::make_unique<CoinbaseHttp>(&m_network, m_service->baseUrl(), &m_clock);
    }

    void cleanup() {
        m_coinbase.reset();
        m_service.reset();
    }

    // An empty object is enough here, because only the request is checked: exactly one request to
    // the stats path, with an empty query string.
    void fetchRequestsTheStatistics() {
        m_service->setReply(statsPath, 200, "{}");
        fetchOnce();
        QCOMPARE(m_service->requestCount(statsPath), 1);
        QCOMPARE(m_service->requests(statsPath).first().rawQuery, QString());
    }

    void answerFillsTickers() {
        m_service->setReply(statsPath, 200,
                            stats(R"({"stats_24hour": {"open": "63000", "last": "64000.5"}})"));
        // The clock does not move during the fetch, so createdAt must equal the time read now.
        const Clock::TimePoint processedAt = m_clock.now();
        fetchOnce();
        // Both products are kept, including ETH-EUR, each keyed by its full product ID.
        QCOMPARE(m_coinbase->tickers.size(), 2);
        const CoinbaseHttpTicker btc = m_coinbase->tickers.value(QStringLiteral("BTC-USD"));
        QCOMPARE(btc.price, QStringLiteral("64000.5"));
        QVERIFY(btc.createdAt == processedAt);
    }

    // ticker() matches the symbol in any case against <SYMBOL>-USD only. So eth, which is quoted
    // only in EUR, finds nothing, and neither does a product absent from the answer.
    void tickerLooksUpUpperCaseUsdProduct_data() {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<std::optional<QString>>("price");
        QTest::newRow("lower case") << "btc" << std::optional<QString>("64000.5");
        QTest::newRow("upper case") << "BTC" << std::optional<QString>("64000.5");
        QTest::newRow("mixed case") << "bTc" << std::optional<QString>("64000.5");
        QTest::newRow("only quoted in EUR") << "eth" << std::optional<QString>();
        QTest::newRow("unknown") << "doge" << std::optional<QString>();
    }

    void tickerLooksUpUpperCaseUsdProduct() {
        QFETCH(QString, symbol);
        QFETCH(std::optional<QString>, price);
        m_service->setReply(statsPath, 200, stats(R"({"stats_24hour": {"last": "64000.5"}})"));
        fetchOnce();
        const std::optional<CoinbaseHttpTicker> ticker = m_coinbase->ticker(symbol);
        QCOMPARE(ticker.has_value(), price.has_value());
        // Compared only when a ticker is found, since the has_value check already covers the rows
        // that expect none.
        if (ticker)
            QCOMPARE(ticker->price, price);
    }

    // Products that left the answer used to stay for good: 400,000 new products a poll grew the
    // program past a gigabyte in two minutes.
    void productsAreThoseOfTheLatestAnswer() {
        m_service->setReply(statsPath, 200, stats(R"({"stats_24hour": {"last": "64000.5"}})"));
        fetchOnce();
        QCOMPARE(m_coinbase->tickers.keys(), (QStringList{"BTC-USD", "ETH-EUR"}));
        // The 90 s advance lets the second fetch's createdAt differ from the first.
        m_clock.advance(90s);
        m_service->setReply(statsPath, 200,
                            R"({"ETH-EUR": {"stats_24hour": {"last": "3200"}},
                                "SOL-USD": {"stats_24hour": {"last": "150"}}})");
        fetchOnce();
        // BTC-USD is gone because it is absent from the second answer, so the keys match exactly
        // the latest answer.
        QCOMPARE(m_coinbase->tickers.keys(), (QStringList{"ETH-EUR", "SOL-USD"}));
        QVERIFY(!m_coinbase->ticker(QStringLiteral("btc")));
        QCOMPARE(m_coinbase->tickers.value(QStringLiteral("ETH-EUR")).price,
                 QStringLiteral("3200"));
        QVERIFY(m_coinbase->tickers.value(QStringLiteral("ETH-EUR")).createdAt == m_clock.now());
        QCOMPARE(m_coinbase->ticker(QStringLiteral("sol"))->price, QStringLiteral("150"));

        // An empty object empties the map entirely.
        m_service->setReply(statsPath, 200, "{}");
        fetchOnce();
        QVERIFY(m_coinbase->tickers.isEmpty());
    }

    void nonObjectValueRemovesEntry() {
        m_service->setReply(statsPath, 200, stats(R"({"stats_24hour": {"last": "64000.5"}})"));
        fetchOnce();
        // BTC-USD now maps to a bare string instead of an object. Its entry is removed while
        // ETH-EUR stays.
        m_service->setReply(statsPath, 200, stats("64000.5"));
        fetchOnce();
        QVERIFY(!m_coinbase->ticker(QStringLiteral("btc")));
        QVERIFY(m_coinbase->tickers.contains(QStringLiteral("ETH-EUR")));
    }

    void missingOrNonTextLastGivesEntryWithoutPrice_data() {
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("no stats_24hour") << QByteArray(R"({"stats_30day": {"last": "1"}})");
        QTest::newRow("no last") << QByteArray(R"({"stats_24hour": {"open": "1"}})");
        QTest::newRow("last is a number") << QByteArray(R"({"stats_24hour": {"last": 64000.5}})");
        QTest::newRow("stats_24hour is text") << QByteArray(R"({"stats_24hour": "x"})");
    }

    // Each row keeps BTC-USD present but without a text stats_24hour.last. The entry stays with no
    // price and takes its createdAt from this fetch, 10 s after the first.
    void missingOrNonTextLastGivesEntryWithoutPrice() {
        QFETCH(QByteArray, value);
        m_service->setReply(statsPath, 200, stats(R"({"stats_24hour": {"last": "64000.5"}})"));
        fetchOnce();
        m_clock.advance(10s);
        m_service->setReply(statsPath, 200, stats(value));
        fetchOnce();
        const std::optional<CoinbaseHttpTicker> btc = m_coinbase->ticker(QStringLiteral("btc"));
        QVERIFY(btc);
        QCOMPARE(btc->price, std::optional<QString>());
        QVERIFY(btc->createdAt == m_clock.now());
    }

    // An error status logs the status code, and a body that is not JSON logs a serialization
    // error. A JSON array or bare JSON text logs nothing beyond the update line.
    void unusableAnswerChangesNothing_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("errorLine");
        QTest::newRow("503") << 503 << QByteArray("unavailable")
                             << "Coinbase stats: Response status code was unacceptable: 503.";
        QTest::newRow("JSON array") << 200 << QByteArray(R"([{"BTC-USD": 1}])") << QString();
        QTest::newRow("JSON text") << 200 << QByteArray(R"("BTC-USD")") << QString();
        QTest::newRow("not JSON") << 200 << QByteArray("<html>busy</html>")
                                  << "Response could not be serialized: the body is not JSON.";
    }

    void unusableAnswerChangesNothing() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, errorLine);
        m_service->setReply(statsPath, 200, stats(R"({"stats_24hour": {"last": "64000.5"}})"));
        fetchOnce();
        // Snapshot used to compare the keys and the BTC-USD timestamp after the unusable answer.
        const QMap<QString, CoinbaseHttpTicker> before = m_coinbase->tickers;
        // After this advance, any entry that was rewritten would carry a later createdAt and fail
        // the comparison below.
        m_clock.advance(10s);

        LogCapture log;
        m_service->setReply(statsPath, status, body);
        m_coinbase->fetch();
        // Written out inline rather than through fetchOnce, because the same capture is read
        // afterwards for the exact lines.
        QTRY_VERIFY(log.contains(updateLine));
        QCOMPARE(m_coinbase->tickers.keys(), before.keys());
        const CoinbaseHttpTicker btc = m_coinbase->tickers.value(QStringLiteral("BTC-USD"));
        QCOMPARE(btc.price, QStringLiteral("64000.5"));
        QVERIFY(btc.createdAt == before.value(QStringLiteral("BTC-USD")).createdAt);
        if (errorLine.isEmpty()) {
            QCOMPARE(log.lines(), QStringList{updateLine});
        } else {
            QCOMPARE(log.lines(), (QStringList{updateLine, errorLine}));
        }
    }

    void noConnectionLogsTheError() {
        // The Reply's final flag set to true makes this test expect a connection error instead of
        // an HTTP answer.
        m_service->setReply(statsPath, FakeHttpService::Reply{200, {}, {}, 0ms, true});
        LogCapture log;
        m_coinbase->fetch();
        // Waits for two lines: the update line and then the error.
        QTRY_COMPARE(log.lines().size(), 2);
        QCOMPARE(log.lines().first(), updateLine);
        // The error names the service that failed.
        QVERIFY2(log.lines().at(1).startsWith("Coinbase stats: "), qPrintable(log.lines().at(1)));
        // No earlier fetch ran in this test, so the map started empty and stays empty.
        QVERIFY(m_coinbase->tickers.isEmpty());
    }
};

// Runs the tests under a core application without a GUI, which still gives the event loop that the
// QTRY macros and network need.
QTEST_GUILESS_MAIN(TestCoinbaseHttp)
#include "tst_coinbasehttp.moc"
