#include "FakeHttpService.h"
#include "platform/ConnectivityMonitor.h"
#include "platform/ServiceEndpoints.h"

#include <QNetworkAccessManager>
#include <QNetworkInformation>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using Interval = std::chrono::milliseconds;
using Waits = QList<qint64>; // milliseconds

Q_DECLARE_METATYPE(Interval)

class TestConnectivityMonitor : public QObject {
    Q_OBJECT

    QNetworkAccessManager m_network;
    FakeMarketService m_service;

    std::unique_ptr<ConnectivityMonitor> makeMonitor() {
        return std::make_unique<ConnectivityMonitor>(
            &m_network, ServiceEndpoints::join(m_service.baseUrl(), "/api/v3/ping"),
            QString::fromLatin1(FakeMarketService::probeBody));
    }

    // Records, before the start and after each probe's answer is handled, how long the monitor
    // will wait before its next re-check, and whether a re-check is then scheduled. The queued
    // call runs once the monitor has handled the answer and before any later probe is answered.
    void recordWaits(ConnectivityMonitor &monitor, Waits &waits, QList<bool> &scheduled) {
        waits = {monitor.nextRetryInterval().count()};
        scheduled.clear();
        connect(
            &m_network, &QNetworkAccessManager::finished, &monitor,
            [&monitor, &waits, &scheduled] {
                waits.append(monitor.nextRetryInterval().count());
                scheduled.append(monitor.isRetryScheduled());
            },
            Qt::QueuedConnection);
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_service.start()); }
    void init() { m_service.setProbeOnline(true); }

    void firstOutcomeIsAlwaysReported_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("connected");
        QTest::newRow("expected text") << 200 << QByteArray(FakeMarketService::probeBody) << true;
        QTest::newRow("text contained")
            << 200 << QByteArray(R"(x{"gecko_says":"(V3) To the Moon!"}y)") << true;
        QTest::newRow("with blanks")
            << 200 << QByteArray(R"({"gecko_says": "(V3) To the Moon!"})") << false;
        QTest::newRow("other text") << 200 << QByteArray("{}") << false;
        QTest::newRow("server error") << 503 << QByteArray(FakeMarketService::probeBody) << false;
    }
    void firstOutcomeIsAlwaysReported() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, connected);
        m_service.setReply("/api/v3/ping", status, body);
        auto monitor = makeMonitor();
        int up = 0;
        int down = 0;
        monitor->setConnectedHandler([&] { ++up; });
        monitor->setDisconnectedHandler([&] { ++down; });
        monitor->startNotifier();
        QTRY_COMPARE(up + down, 1);
        QCOMPARE(up, connected ? 1 : 0);
    }

    void onlyChangesAreReported() {
        auto monitor = makeMonitor();
        QSignalSpy up(monitor.get(), &ConnectivityMonitor::connected);
        QSignalSpy down(monitor.get(), &ConnectivityMonitor::disconnected);
        monitor->startNotifier();
        QTRY_COMPARE(up.count(), 1);

        // The same outcome again: once its answer is in, nothing more is reported.
        QSignalSpy answered(&m_network, &QNetworkAccessManager::finished);
        monitor->checkConnectivity();
        QTRY_COMPARE(answered.count(), 1);
        QCOMPARE(up.count(), 1);

        m_service.setProbeOnline(false);
        monitor->checkConnectivity();
        QTRY_COMPARE(down.count(), 1);
        m_service.setProbeOnline(true);
        monitor->checkConnectivity();
        QTRY_COMPARE(up.count(), 2);
        QCOMPARE(down.count(), 1);
    }

    void slowProbeTimesOut() {
        FakeHttpService::Reply slow{200, FakeMarketService::probeBody};
        slow.delay = std::chrono::milliseconds(3000);
        m_service.setReply("/api/v3/ping", slow);
        auto monitor = makeMonitor();
        monitor->setProbeTimeout(std::chrono::milliseconds(200));
        QSignalSpy down(monitor.get(), &ConnectivityMonitor::disconnected);
        monitor->startNotifier();
        QTRY_COMPARE(down.count(), 1);
    }

    void recheckRecoversAnOfflineStart() {
        m_service.setProbeOnline(false);
        auto monitor = makeMonitor();
        monitor->setFallbackInterval(std::chrono::milliseconds(100));
        QSignalSpy up(monitor.get(), &ConnectivityMonitor::connected);
        QSignalSpy down(monitor.get(), &ConnectivityMonitor::disconnected);
        monitor->startNotifier();
        QTRY_COMPARE(down.count(), 1);
        m_service.setProbeOnline(true);
        // A reachability change (or, without a backend, the periodic re-check) runs this.
        monitor->checkConnectivity();
        QTRY_COMPARE(up.count(), 1);
    }

    // An outage of the service at start (network up, so no reachability change follows) used to
    // leave the program offline until a restart.
    void outageAtStartRecoversWithoutReachabilityChange() {
        m_service.setReply("/api/v3/ping", 500, "busy");
        auto monitor = makeMonitor();
        monitor->setFallbackInterval(std::chrono::hours(1));
        monitor->setRetryIntervals(std::chrono::milliseconds(50), std::chrono::milliseconds(400));
        QSignalSpy up(monitor.get(), &ConnectivityMonitor::connected);
        QSignalSpy down(monitor.get(), &ConnectivityMonitor::disconnected);
        monitor->startNotifier();
        QTRY_COMPARE(down.count(), 1);
        m_service.setProbeOnline(true);
        QTRY_COMPARE(up.count(), 1);
        QCOMPARE(down.count(), 1);
        QVERIFY(!monitor->isRetryScheduled());
    }

    void retryIntervalDoublesWhileUnreachable() {
        m_service.setProbeOnline(false);
        auto monitor = makeMonitor();
        monitor->setFallbackInterval(std::chrono::hours(1));
        monitor->setRetryIntervals(std::chrono::milliseconds(20), std::chrono::milliseconds(80));
        QSignalSpy down(monitor.get(), &ConnectivityMonitor::disconnected);
        monitor->startNotifier();
        QTRY_COMPARE(down.count(), 1);
        QTRY_VERIFY(m_service.requestCount("/api/v3/ping") >= 4);
        QTRY_COMPARE(monitor->nextRetryInterval(), std::chrono::milliseconds(80));
        // Unchanged outcomes are not reported again.
        QCOMPARE(down.count(), 1);
    }

    // Each re-check while unreachable waits twice as long as the one before, until the longest,
    // which it then keeps. With the longest far beyond the test's time, the re-checks only come
    // when each timer runs the interval announced, not the longest. Catches a back-off that jumps
    // to the longest at once, one that stays at the first interval, and one that passes the
    // longest.
    void retryIntervalsDoubleStepByStep_data() {
        QTest::addColumn<Interval>("first");
        QTest::addColumn<Interval>("longest");
        QTest::addColumn<Waits>("path");
        QTest::newRow("doubling") << Interval(10ms) << Interval(1h)
                                  << Waits{10, 20, 40, 80, 160, 320};
        QTest::newRow("held at the longest")
            << Interval(10ms) << Interval(40ms) << Waits{10, 20, 40, 40, 40, 40};
        QTest::newRow("longest not a doubling of the first")
            << Interval(10ms) << Interval(30ms) << Waits{10, 20, 30, 30, 30};
    }
    void retryIntervalsDoubleStepByStep() {
        QFETCH(Interval, first);
        QFETCH(Interval, longest);
        QFETCH(Waits, path);
        m_service.setProbeOnline(false);
        Waits waits;
        QList<bool> scheduled;
        auto monitor = makeMonitor();
        monitor->setFallbackInterval(1h);
        monitor->setRetryIntervals(first, longest);
        recordWaits(*monitor, waits, scheduled);
        QSignalSpy down(monitor.get(), &ConnectivityMonitor::disconnected);
        monitor->startNotifier();
        QTRY_VERIFY_WITH_TIMEOUT(waits.size() >= path.size(), 20000);
        QCOMPARE(waits.first(path.size()), path);
        QVERIFY(!scheduled.contains(false));
        QCOMPARE(down.count(), 1);
    }

    // The service's return ends the re-checks and the next outage starts again at the first
    // interval. Catches a back-off that goes on from where the last outage left it.
    void recoveryStartsTheBackOffOver() {
        m_service.setProbeOnline(false);
        Waits waits;
        QList<bool> scheduled;
        auto monitor = makeMonitor();
        monitor->setFallbackInterval(1h);
        monitor->setRetryIntervals(10ms, 1h);
        recordWaits(*monitor, waits, scheduled);
        QSignalSpy up(monitor.get(), &ConnectivityMonitor::connected);
        QSignalSpy down(monitor.get(), &ConnectivityMonitor::disconnected);
        monitor->startNotifier();
        QTRY_VERIFY_WITH_TIMEOUT(waits.size() >= 4, 20000);
        QCOMPARE(waits.first(4), (Waits{10, 20, 40, 80}));

        m_service.setProbeOnline(true);
        QTRY_COMPARE_WITH_TIMEOUT(up.count(), 1, 20000);
        QTRY_COMPARE(waits.last(), qint64(10));
        QCOMPARE(scheduled.last(), false);

        // The next outage, as a reachability change finds it.
        m_service.setProbeOnline(false);
        const qsizetype before = waits.size();
        monitor->checkConnectivity();
        QTRY_COMPARE(down.count(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(waits.size() >= before + 2, 20000);
        QCOMPARE(waits.mid(before, 2), (Waits{20, 40}));
        QCOMPARE(scheduled.last(), true);
    }

    void connectedProgramDoesNotPoll() {
        auto monitor = makeMonitor();
        monitor->setFallbackInterval(std::chrono::hours(1));
        monitor->setRetryIntervals(std::chrono::milliseconds(20), std::chrono::milliseconds(20));
        QSignalSpy up(monitor.get(), &ConnectivityMonitor::connected);
        monitor->startNotifier();
        QTRY_COMPARE(up.count(), 1);
        QVERIFY(!monitor->isRetryScheduled());
        const int probes = m_service.requestCount("/api/v3/ping");
        QTest::qWait(200);
        QCOMPARE(m_service.requestCount("/api/v3/ping"), probes);
    }

    // A change of interface kind while online is a new outcome: the system's report of it must
    // start a check.
    void interfaceChangeStartsCheck() {
        // A session without NetworkManager or GIO loads no backend for the program: the test
        // brings one.
        if (!QNetworkInformation::instance())
            QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability);
        auto monitor = makeMonitor();
        QSignalSpy up(monitor.get(), &ConnectivityMonitor::connected);
        monitor->startNotifier();
        QTRY_COMPARE(up.count(), 1);
        QNetworkInformation *info = QNetworkInformation::instance();
        QVERIFY2(info, "no reachability backend loaded");
        const int probes = m_service.requestCount("/api/v3/ping");
        Q_EMIT info->transportMediumChanged(QNetworkInformation::TransportMedium::WiFi);
        QTRY_COMPARE(m_service.requestCount("/api/v3/ping"), probes + 1);
    }
};

QTEST_GUILESS_MAIN(TestConnectivityMonitor)
#include "tst_connectivitymonitor.moc"
