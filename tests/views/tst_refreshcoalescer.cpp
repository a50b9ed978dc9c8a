/*
 * Tests that RefreshCoalescer folds any number of watched signals or schedule() calls within one
 * event-loop turn into a single callback run in a later turn. Each test changes a Publisher's
 * value, then spins the event loop with QTRY_COMPARE or processEvents to count refreshes and see
 * which values they read.
 */
#include "platform/Published.h"
#include "views/RefreshCoalescer.h"

#include <QTest>

#include <memory>

namespace {

// A publisher like the data center: a published property that signals before it stores.
class Publisher final : public QObject {
    Q_OBJECT

public:
    // Every set or modify runs this lambda, so each change emits objectWillChange while the old
    // value is still stored.
    Published<int> value{0, [this] { Q_EMIT objectWillChange(); }};

Q_SIGNALS:
    void objectWillChange();
    void renamed(const QString &name, int count);
};

} // namespace

class TestRefreshCoalescer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void manyChangesInOneTurnGiveOneRefreshAfterTheStore() {
        Publisher publisher;
        QList<int> seen;
        RefreshCoalescer coalescer([&] { seen.append(publisher.value()); });
        coalescer.watch(&publisher, &Publisher::objectWillChange);

        publisher.value.set(1);
        publisher.value.set(2);
        publisher.value.modify([](int &value) { value += 1; });
        // Nothing inside the turn: the signal came before the store.
        QVERIFY(seen.isEmpty());

        // QTRY_COMPARE spins the event loop until the one deferred refresh reads the final 3; the
        // extra processEvents then checks that the three changes queued no second refresh.
        QTRY_COMPARE(seen, QList<int>{3});
        QCoreApplication::processEvents();
        QCOMPARE(seen, QList<int>{3});
    }

    void aLaterTurnRefreshesAgain() {
        Publisher publisher;
        QList<int> seen;
        RefreshCoalescer coalescer([&] { seen.append(publisher.value()); });
        coalescer.watch(&publisher, &Publisher::objectWillChange);

        publisher.value.set(1);
        QTRY_COMPARE(seen, QList<int>{1});
        publisher.value.set(2);
        publisher.value.set(2);
        QTRY_COMPARE(seen, (QList<int>{1, 2}));
    }

    void signalsWithArgumentsAndDirectSchedulesShareTheTurn() {
        Publisher publisher;
        int refreshes = 0;
        RefreshCoalescer coalescer([&] { ++refreshes; });
        // Both a signal with arguments and one without feed the same pending turn.
        coalescer.watch(&publisher, &Publisher::renamed);
        coalescer.watch(&publisher, &Publisher::objectWillChange);

        Q_EMIT publisher.renamed(QStringLiteral("a"), 1);
        Q_EMIT publisher.objectWillChange();
        coalescer.schedule();
        QTRY_COMPARE(refreshes, 1);
        QCoreApplication::processEvents();
        QCOMPARE(refreshes, 1);
    }

    void aRefreshThatChangesSchedulesTheNextTurn() {
        Publisher publisher;
        QList<int> seen;
        RefreshCoalescer coalescer([&] {
            seen.append(publisher.value());
            // The refresh bumps 1 to 2, which schedules a new turn that reads 2 and stops; without
            // this bound the chain would never end.
            if (publisher.value() < 2)
                publisher.value.set(publisher.value() + 1);
        });
        coalescer.watch(&publisher, &Publisher::objectWillChange);

        publisher.value.set(1);
        QTRY_COMPARE(seen, (QList<int>{1, 2}));
    }

    void nothingRunsOnceTheCoalescerIsGone() {
        Publisher publisher;
        int refreshes = 0;
        auto coalescer = std::make_unique<RefreshCoalescer>([&] { ++refreshes; });
        coalescer->watch(&publisher, &Publisher::objectWillChange);
        publisher.value.set(1);
        // Destroying the coalescer while a refresh is pending must drop it, and later changes must
        // not reach the callback.
        coalescer.reset();
        publisher.value.set(2);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(refreshes, 0);
    }
};

QTEST_GUILESS_MAIN(TestRefreshCoalescer)
#include "tst_refreshcoalescer.moc"
