/*
 * Checks Debouncer's per-key behaviour: repeated calls on one key within the delay collapse into
 * one run of the last action, timed from the last call; separate keys run independently; a key
 * keeps its first delay; cancel drops a pending action; and an action may debounce its own key
 * again.
 */
#include "platform/Debouncer.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

using namespace std::chrono_literals;

class TestDebouncer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void callsWithinTheDelayRunOnceAfterTheLast() {
        Debouncer debouncer;
        QStringList ran;
        QElapsedTimer sinceLast;
        qint64 waited = -1;
        const auto call = [&](const QString &text) {
            sinceLast.start();
            debouncer.debounce(QStringLiteral("k"), 200ms, [&, text] {
                waited = sinceLast.elapsed();
                ran.append(text);
            });
        };
        // Calls at 0, 60 and 120 ms each restart the 200 ms wait on key k, so only the last
        // action, abc, runs.
        call(QStringLiteral("a"));
        QTimer::singleShot(60, this, [&] { call(QStringLiteral("ab")); });
        QTimer::singleShot(120, this, [&] { call(QStringLiteral("abc")); });
        QTRY_COMPARE_WITH_TIMEOUT(ran, QStringList{"abc"}, 5000);
        // waited counts from the last call because sinceLast restarts with each one; the bound
        // accepts up to 10 ms under the nominal 200.
        QVERIFY2(waited >= 190, qPrintable(QString::number(waited)));
        QVERIFY(!debouncer.isPending(QStringLiteral("k")));
    }

    void keysAreIndependent() {
        Debouncer debouncer;
        QStringList ran;
        debouncer.debounce(QStringLiteral("a"), 10ms, [&] { ran.append("a"); });
        debouncer.debounce(QStringLiteral("b"), 10ms, [&] { ran.append("b"); });
        QTRY_COMPARE(ran.size(), 2);
        QVERIFY(ran.contains("a") && ran.contains("b"));
    }

    void keyKeepsItsFirstDelay() {
        Debouncer debouncer;
        bool ran = false;
        debouncer.debounce(QStringLiteral("k"), 20ms, [] {});
        QTRY_VERIFY(!debouncer.isPending(QStringLiteral("k")));
        // A later call with a long delay still waits the worker's 20 ms.
        QElapsedTimer elapsed;
        elapsed.start();
        // The first worker's 20 ms delay has already run out; the 1 h given here is not used, or
        // the 5 s timeout would fail.
        debouncer.debounce(QStringLiteral("k"), 1h, [&] { ran = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ran, 5000);
        QVERIFY(elapsed.elapsed() < 5000);
    }

    void cancelDropsThePendingAction() {
        Debouncer debouncer;
        int runs = 0;
        debouncer.debounce(QStringLiteral("k"), 10ms, [&] { ++runs; });
        debouncer.cancel(QStringLiteral("k"));
        QVERIFY(!debouncer.isPending(QStringLiteral("k")));
        debouncer.debounce(QStringLiteral("other"), 30ms, [&] { runs += 10; });
        // Had the cancelled action fired at 10 ms, runs would reach 11 before other fires at 30
        // ms; exactly 10 shows it never ran.
        QTRY_COMPARE(runs, 10);
    }

    void actionMayDebounceAgain() {
        Debouncer debouncer;
        int runs = 0;
        // The action captures itself by reference and debounces its own key from inside its run:
        // runs 1 and 2 schedule again, run 3 stops.
        std::function<void()> action = [&] {
            if (++runs < 3)
                debouncer.debounce(QStringLiteral("k"), 5ms, action);
        };
        debouncer.debounce(QStringLiteral("k"), 5ms, action);
        QTRY_COMPARE(runs, 3);
    }
};

QTEST_GUILESS_MAIN(TestDebouncer)
#include "tst_debouncer.moc"
