/*
 * Checks that a 429 answer from the market service makes the DataCenter's HttpClient hold back
 * every later request for the time its Retry-After header gives, and that other failures hold
 * nothing back. Each test builds a DataCenter on a FakeMarketService, with a ManualClock for the
 * held-back deadline and a fixed wall clock for HTTP dates. It then reads the outcome from
 * captured log lines and the service's request counts. HttpClient::retryAfter is also tested
 * directly on header forms, fallbacks and its cap. init creates a fresh service, clock and log for
 * each test.
 */
#include "FakeHttpService.h"
#include "LogCapture.h"
#include "ManualClock.h"
#include "TestEnvironment.h"
#include "market/DataCenter.h"
#include "platform/ConnectivityMonitor.h"
#include "platform/HttpClient.h"
#include "settings/SettingsKeys.h"

#include <QDateTime>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

// Logged each time a request is refused locally while held back, without reaching the service.
const QString heldBackLine =
    QStringLiteral("CoinGecko markets: Request held back: the service asked for fewer requests");
const QString exchangesHeldBackLine =
    QStringLiteral("CoinGecko exchanges: Request held back: the service asked for fewer requests");
// The service's idea of now, for its HTTP dates.
const QDateTime wallNow(QDate(2026, 12, 12), QTime(16, 0, 0), Qt::UTC);
const QString exchangesPath = QStringLiteral("/api/v3/exchanges");

// Logged once for the 429 itself, with the wait taken from Retry-After.
QString tooManyLine(qint64 seconds) {
    return QStringLiteral("Too many requests to 127.0.0.1: no request for %1 seconds").arg(seconds);
}

// QLocale::c keeps day and month names in English whatever the system locale is, as HTTP dates
// require.
QByteArray httpDate(const QDateTime &date) {
    return QLocale::c()
        .toString(date.toUTC(), QStringLiteral("ddd, dd MMM yyyy HH:mm:ss 'GMT'"))
        .toLatin1();
}

} // namespace

class TestMarketBackoff : public QObject {
    Q_OBJECT

private:
    // Polling is off by default, so the only requests are the creation's own and the test's;
    // ManualClock lets a test move time across the deadline, and the fixed wall clock makes an
    // HTTP date in Retry-After a known number of seconds ahead.
    std::unique_ptr<DataCenter> makeDataCenter(bool pollOnTimer = false) {
        DataCenter::Services services = m_service->dataCenterServices(&m_network);
        services.pollOnTimer = pollOnTimer;
        services.clock = m_clock.get();
        services.wallClock = [] { return wallNow; };
        return std::make_unique<DataCenter>(services);
    }

    // With no value given, the 429 carries no Retry-After header at all.
    void answerTooMany(const std::optional<QByteArray> &retryAfter) {
        FakeHttpService::Reply reply{429, R"({"status":{"error_code":429}})"};
        if (retryAfter)
            reply.headers.append({"Retry-After", *retryAfter});
        m_service->setReply(FakeMarketService::marketsPath, reply);
    }

    // Asks for the markets while held back and waits for the failure, which comes without the
    // service being asked.
    void expectHeldBack(DataCenter &dc) {
        const int before = m_log->count(heldBackLine);
        const int sent = m_service->marketsRequestCount();
        dc.update_featured_coins();
        QTRY_COMPARE(m_log->count(heldBackLine), before + 1);
        QCOMPARE(m_service->marketsRequestCount(), sent);
    }

    QNetworkAccessManager m_network;
    std::unique_ptr<ManualClock> m_clock;
    std::unique_ptr<FakeMarketService> m_service;
    std::unique_ptr<LogCapture> m_log;

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateSettings(); }

    void init() {
        TestEnvironment::resetStandardStore();
        m_log = std::make_unique<LogCapture>();
        m_clock = std::make_unique<ManualClock>();
        m_service = std::make_unique<FakeMarketService>();
        QVERIFY(m_service->start());
    }

    void cleanup() {
        m_service.reset();
        m_log.reset();
    }

    // " 7 " is trimmed to 7 and "0" is kept as 0, but "-5", "1.5", "soon" or no header fall back
    // to 60; 601 and an overflowing number are capped at 600.
    void retryAfter_data() {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<qint64>("seconds");
        const QDateTime now(QDate(2026, 12, 12), QTime(16, 0, 0), Qt::UTC);
        QTest::newRow("seconds") << QByteArray("2") << qint64(2);
        QTest::newRow("seconds with blanks") << QByteArray(" 7 ") << qint64(7);
        QTest::newRow("zero") << QByteArray("0") << qint64(0);
        QTest::newRow("absent") << QByteArray() << qint64(60);
        QTest::newRow("unreadable") << QByteArray("soon") << qint64(60);
        QTest::newRow("negative") << QByteArray("-5") << qint64(60);
        QTest::newRow("fraction") << QByteArray("1.5") << qint64(60);
        QTest::newRow("capped") << QByteArray("601") << qint64(600);
        QTest::newRow("huge") << QByteArray("99999999999999999999999") << qint64(600);
        // Dates count from now: three seconds ahead gives 3, a past date gives 0 and two hours
        // ahead is capped at 600. The RFC 850 and asctime forms are read as well, while a date
        // without GMT falls back to 60.
        QTest::newRow("date") << httpDate(now.addSecs(3)) << qint64(3);
        QTest::newRow("date in the past") << httpDate(now.addSecs(-30)) << qint64(0);
        QTest::newRow("date beyond the cap") << httpDate(now.addSecs(7200)) << qint64(600);
        QTest::newRow("RFC 850 date")
            << QByteArray("Saturday, 12-Dec-26 16:00:45 GMT") << qint64(45);
        QTest::newRow("asctime date") << QByteArray("Sat Dec 12 16:01:00 2026") << qint64(60);
        QTest::newRow("asctime date, one-digit day")
            << QByteArray("Wed Dec  2 16:00:00 2026") << qint64(0);
        QTest::newRow("date without GMT") << QByteArray("Sat, 12 Dec 2026 16:00:05") << qint64(60);
    }

    void retryAfter() {
        QFETCH(QByteArray, header);
        QFETCH(qint64, seconds);
        const QDateTime now(QDate(2026, 12, 12), QTime(16, 0, 0), Qt::UTC);
        QCOMPARE(HttpClient::retryAfter(header, now).count(), seconds);
    }

    // An update frequency of 1 makes the timer poll every second once the monitor reports online.
    void tooManyRequestsHoldsPollingBack() {
        SettingsKeys::updateFrequency().setValue(1);
        answerTooMany(QByteArray("2"));
        // Offline at first, so that the creation's request is the only one under way.
        m_service->setProbeOnline(false);
        auto dc = makeDataCenter(true);
        QTRY_VERIFY(m_log->contains(tooManyLine(2)));
        QTRY_VERIFY(dc->connectivity()->hasReported());
        QCOMPARE(m_service->marketsRequestCount(), 1);

        // Online: the connected handler's requests and the timer's polls (once a second) are
        // all held back.
        m_service->setProbeOnline(true);
        dc->connectivity()->checkConnectivity();
        QTRY_VERIFY(dc->isTimerActive());
        // The ten-second timeout leaves room for the three one-second polls, which must all be
        // refused while only the first request ever reached the service.
        QTRY_VERIFY_WITH_TIMEOUT(m_log->count(heldBackLine) >= 3, 10000);
        QCOMPARE(m_service->marketsRequestCount(), 1);
        QCOMPARE(m_log->count(tooManyLine(2)), 1);
        // Nor does any other request to the service.
        const int exchanges = m_service->requestCount(exchangesPath);
        const int heldBefore = m_log->count(exchangesHeldBackLine);
        dc->fetchExchanges();
        QTRY_VERIFY(m_log->count(exchangesHeldBackLine) > heldBefore);
        QCOMPARE(m_service->requestCount(exchangesPath), exchanges);
        // Nothing arrived while held back, so no favourites are filled in.
        QVERIFY(dc->favoriteCoins().isEmpty());

        // Two seconds on, the schedule goes on as before.
        m_service->setMarkets(FakeMarketService::marketsFor({"bitcoin", "ethereum"}));
        // Advancing exactly the two seconds ends the hold, because the hold lasts up to the
        // deadline and not past it.
        m_clock->advance(2s);
        QTRY_VERIFY_WITH_TIMEOUT(m_service->marketsRequestCount() >= 2, 10000);
        QTRY_COMPARE(dc->favoriteCoins().size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(m_service->marketsRequestCount() >= 3, 10000);
    }

    // The HTTP date gives 5 only because makeDataCenter's wall clock returns wallNow; 3600 shows
    // the 600-second cap applying through DataCenter too.
    void waitFollowsRetryAfter_data() {
        QTest::addColumn<std::optional<QByteArray>>("header");
        QTest::addColumn<qint64>("seconds");
        const QDateTime now = wallNow;
        QTest::newRow("seconds") << std::optional<QByteArray>("2") << qint64(2);
        QTest::newRow("HTTP date")
            << std::optional<QByteArray>(httpDate(now.addSecs(5))) << qint64(5);
        QTest::newRow("no header") << std::optional<QByteArray>() << qint64(60);
        QTest::newRow("unreadable") << std::optional<QByteArray>("later") << qint64(60);
        QTest::newRow("ten minutes at most") << std::optional<QByteArray>("3600") << qint64(600);
    }

    void waitFollowsRetryAfter() {
        QFETCH(std::optional<QByteArray>, header);
        QFETCH(qint64, seconds);
        // Offline probe: no timer, each request is the test's own.
        m_service->setProbeOnline(false);
        answerTooMany(header);
        auto dc = makeDataCenter();
        QTRY_VERIFY(m_log->contains(tooManyLine(seconds)));
        // The deadline is measured on the injected ManualClock, not on the wall clock used to read
        // dates.
        QCOMPARE(dc->httpClient()->heldBackUntil(), m_clock->now() + std::chrono::seconds(seconds));

        // One second short of the deadline, requests are still refused.
        m_clock->advance(std::chrono::seconds(seconds) - 1s);
        expectHeldBack(*dc);

        m_service->setMarkets("[]");
        // At the deadline itself, the request goes out again.
        m_clock->advance(1s);
        dc->update_featured_coins();
        QTRY_COMPARE(m_service->marketsRequestCount(), 2);
    }

    // A 503 is logged as an unacceptable status but sets no deadline, so the very next request
    // reaches the service.
    void otherFailuresHoldNothingBack() {
        m_service->setProbeOnline(false);
        m_service->setMarkets("busy", 503);
        auto dc = makeDataCenter();
        QTRY_COMPARE(m_service->marketsRequestCount(), 1);
        QTRY_VERIFY(m_log->contains(
            QStringLiteral("CoinGecko markets: Response status code was unacceptable: 503.")));
        dc->update_featured_coins();
        QTRY_COMPARE(m_service->marketsRequestCount(), 2);
        QVERIFY(!dc->httpClient()->heldBackUntil());
    }
};

QTEST_GUILESS_MAIN(TestMarketBackoff)
#include "tst_marketbackoff.moc"
