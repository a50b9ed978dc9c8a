/*
 * Tests when the app asks for a review. Each case builds an AppReview with the arguments 6 and 10,
 * whose rows below act as a launch count and a day count. The fixture supplies the clock, the
 * version and the review callback through an Environment. Counters live in the standard
 * DefaultsStore, which init() clears, so each new AppReview reads what the one before it stored,
 * as a later run of the program would. A granted request reaches the callback only after
 * requestDelay, so cases count what they expect in m_scheduled and cleanup() waits for the
 * callbacks to catch up.
 */
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "app/AppReview.h"
#include "platform/DefaultsStore.h"

#include <QElapsedTimer>
#include <QTest>

#include <ctime>

namespace {

// One launch in a table: when it happens, in days after start, and the version it reports.
struct Launch {
    double days = 0; // since the first launch
    QString version = QStringLiteral("1.0");
};

const QDateTime start(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// One flag a launch: "001" is a request at the third launch only.
QList<bool> requests(const char *flags) {
    QList<bool> list;
    for (const char *f = flags; *f; ++f)
        list << (*f == '1');
    return list;
}

// Fractional days become milliseconds: 10 - 23/24 days is 217 hours, so the launch lands on March
// 10 at 13:00, nine days and one hour after start.
QDateTime at(double days) {
    return start.addMSecs(qint64(days * 24 * 3600 * 1000));
}

// Days are counted in the local calendar, so the process's time zone decides where a day ends;
// the machine's own zone must not.
void useTimeZone(const char *zone) {
    // The C library reads TZ again only when tzset() is called, so both steps are needed.
    qputenv("TZ", zone);
    tzset();
}

} // namespace

Q_DECLARE_METATYPE(QList<Launch>)

class TestAppReview : public QObject {
    Q_OBJECT

    QDateTime m_now = start;
    // m_requests counts callbacks that arrived; m_scheduled counts those a case expects to arrive.
    int m_requests = 0;
    int m_scheduled = 0;

    // now reads m_now at each call, so a case moves the clock by assigning m_now without building
    // a new environment.
    AppReview::Environment environment(const QString &version) {
        AppReview::Environment env;
        env.store = DefaultsStore::standard();
        env.now = [this] { return m_now; };
        env.version = version;
        env.requestReview = [this] { ++m_requests; };
        env.requestDelay = std::chrono::milliseconds(1);
        return env;
    }

private Q_SLOTS:
    void initTestCase() {
        TestEnvironment::isolateUserFolders();
        // The launch tables count days of 24 hours: a zone without clock changes.
        useTimeZone("UTC");
    }
    void init() {
        TestEnvironment::resetStandardStore();
        m_now = start;
        m_requests = 0;
        m_scheduled = 0;
    }
    // Every request scheduled by a case reaches the platform before the next case.
    void cleanup() { QTRY_COMPARE(m_requests, m_scheduled); }

    void firstRunCountsOnly() {
        AppReview review(6, 10, environment("1.0"));
        QVERIFY(!review.requestIfNeeded());
        QCOMPARE(review.launches(), 1);
        QCOMPARE(review.firstLaunchDate(), std::optional<QDateTime>(start));
        QVERIFY(!review.lastReviewDate());
        QVERIFY(!review.lastReviewVersion());
        // Kept across launches: a new object reads the same counters.
        QCOMPARE(AppReview(6, 10, environment("1.0")).launches(), 1);
    }

    // week(sixth) gives launches on days 0 to 4 and a sixth on day sixth; each flag string has one
    // entry per launch.
    void launchesDaysAndVersions_data() {
        QTest::addColumn<QList<Launch>>("launches");
        QTest::addColumn<QList<bool>>("requested");

        const auto week = [](double sixth) {
            return QList<Launch>{{0}, {1}, {2}, {3}, {4}, {sixth}};
        };
        QTest::newRow("sixth launch after 9 days") << week(9) << requests("000000");
        QTest::newRow("sixth launch after 10 days") << week(10) << requests("000001");
        // Nine days and one hour are nine whole days, so no request.
        QTest::newRow("23 hours short of 10 days") << week(10 - 23.0 / 24) << requests("000000");
        QTest::newRow("five launches are too few")
            << QList<Launch>{{0}, {10}, {20}, {30}, {40}} << requests("00000");
        QTest::newRow("a later launch 10 days on")
            << (week(9) << Launch{11}) << requests("0000001");
        QTest::newRow("asked once per version")
            << (week(10) << Launch{11} << Launch{500}) << requests("00000100");
        // After the request on day 10, a new version on day 134 is 124 days on and is not asked;
        // on day 135, 125 days on, it is.
        QTest::newRow("a new version 124 days later")
            << (week(10) << Launch{134, "1.1"}) << requests("0000010");
        QTest::newRow("a new version 125 days later")
            << (week(10) << Launch{135, "1.1"}) << requests("0000011");
        // Version 1.2 on day 200 is only 65 days after the request on day 135; on day 260 it is
        // 125 days after.
        QTest::newRow("then again 125 days after that")
            << (week(10) << Launch{135, "1.1"} << Launch{200, "1.2"} << Launch{260, "1.2"})
            << requests("000001101");
    }

    void launchesDaysAndVersions() {
        QFETCH(QList<Launch>, launches);
        QFETCH(QList<bool>, requested);
        QCOMPARE(launches.size(), requested.size());
        for (qsizetype i = 0; i < launches.size(); ++i) {
            m_now = at(launches[i].days);
            // A fresh object per launch stands for a new run of the program, so launches() must
            // read i + 1 from the store.
            AppReview review(6, 10, environment(launches[i].version));
            QCOMPARE(review.requestIfNeeded(), requested[i]);
            QCOMPARE(review.launches(), i + 1);
            if (requested[i]) {
                ++m_scheduled;
                QCOMPARE(review.lastReviewDate(), std::optional<QDateTime>(m_now));
                QCOMPARE(review.lastReviewVersion(), std::optional<QString>(launches[i].version));
            }
        }
        // Later launches never move the first launch date.
        QCOMPARE(AppReview(6, 10, environment("1.0")).firstLaunchDate(),
                 std::optional<QDateTime>(start));
    }

    void wholeDays_data() {
        QTest::addColumn<QByteArray>("zone");
        QTest::addColumn<QString>("from"); // local time in the zone
        QTest::addColumn<double>("hours");
        QTest::addColumn<qint64>("days");
        const QString june = QStringLiteral("2026-06-10T23:30");
        // Whole days are counted on the local clock: 23:30 plus 23 hours is 22:30 the next day,
        // not yet a full day.
        QTest::newRow("23 hours") << QByteArray("UTC") << june << 23.0 << qint64(0);
        QTest::newRow("24 hours") << QByteArray("UTC") << june << 24.0 << qint64(1);
        QTest::newRow("47 hours") << QByteArray("UTC") << june << 47.0 << qint64(1);
        QTest::newRow("10 days") << QByteArray("UTC") << june << 240.0 << qint64(10);
        QTest::newRow("23 hours back") << QByteArray("UTC") << june << -23.0 << qint64(0);
        // Going back 25 hours reaches June 9 at 22:30, one whole day earlier, so -1.
        QTest::newRow("25 hours back") << QByteArray("UTC") << june << -25.0 << qint64(-1);
        // Calendar days, not periods of 24 hours: across the clocks going forward ten days are
        // 239 hours, across their going back 241.
        QTest::newRow("clocks forward: 239 hours are 10 days")
            << QByteArray("Europe/Berlin") << QStringLiteral("2026-03-20T12:00") << 239.0
            << qint64(10);
        // Berlin clocks go back within these days, so 240 hours from October 20 at 12:00 end on
        // October 30 at 11:00 local time, an hour short of ten days.
        QTest::newRow("clocks back: 240 hours are 9 days")
            << QByteArray("Europe/Berlin") << QStringLiteral("2026-10-20T12:00") << 240.0
            << qint64(9);
    }

    void wholeDays() {
        QFETCH(QByteArray, zone);
        QFETCH(QString, from);
        QFETCH(double, hours);
        QFETCH(qint64, days);
        // The zone is set before parsing, so the local time is read in that zone.
        useTimeZone(zone.constData());
        const QDateTime local = QDateTime::fromString(from, Qt::ISODate);
        const qint64 counted = AppReview::wholeDays(local, local.addSecs(qint64(hours * 3600)));
        // UTC is restored before the checks, because a failing check leaves the function early and
        // would keep the zone for later cases.
        useTimeZone("UTC");
        QVERIFY(local.isValid());
        QCOMPARE(counted, days);
    }

    // A string where a date or a count is expected reads as absent, not converted; the first
    // launch then writes proper values over them.
    void storedValuesOfAnotherTypeReadAsAbsent() {
        DefaultsStore::standard()->setValue(AppReview::firstLaunchDateKey, QStringLiteral("x"));
        DefaultsStore::standard()->setValue(AppReview::launchesKey, QStringLiteral("9"));
        AppReview review(6, 10, environment("1.0"));
        QVERIFY(!review.firstLaunchDate());
        QCOMPARE(review.launches(), 0);
        QVERIFY(!review.requestIfNeeded());
        QCOMPARE(review.firstLaunchDate(), std::optional<QDateTime>(start));
        QCOMPARE(review.launches(), 1);
    }

    // Five launches at day 0 and a sixth at day 10 meet both thresholds, so the sixth is granted
    // and runs with a one-second delay.
    void requestComesOneSecondAfterTheFirstLine() {
        for (int i = 0; i < 5; ++i)
            AppReview(6, 10, environment("1.0")).requestIfNeeded();
        m_now = at(10);
        LogCapture log;
        QStringList linesAtRequest;
        int requests = 0;
        AppReview::Environment env = environment("1.0");
        env.requestDelay = std::chrono::milliseconds(1000);
        // The callback records the log as it stands when it runs, to show the second line was
        // written before it.
        env.requestReview = [&] {
            ++requests;
            linesAtRequest = log.lines();
        };
        QElapsedTimer clock;
        clock.start();
        QVERIFY(AppReview(6, 10, env).requestIfNeeded());
        QCOMPARE(log.lines(), QStringList{"\"going to request\""});
        QCOMPARE(requests, 0);
        QTRY_COMPARE_WITH_TIMEOUT(requests, 1, 5000);
        // 950 ms leaves room for a timer that fires slightly early.
        QVERIFY(clock.elapsed() >= 950);
        QCOMPARE(linesAtRequest, (QStringList{"\"going to request\"", "\"going to request2\""}));
    }
};

QTEST_GUILESS_MAIN(TestAppReview)
#include "tst_appreview.moc"
