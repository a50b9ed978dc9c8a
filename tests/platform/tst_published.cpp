/*
 * Tests the order of calls and the lifetime rules of Published<T> and its Cancellable tokens.
 * subscribe() calls the subscriber at once with the current value. A set() runs the will-change
 * callback, then calls the subscribers with the new value while the old one is still stored, and
 * stores the new value last. Every set or modify publishes, even when the value is equal. Tokens
 * stop delivery when cancelled, when destroyed, when cancelled from inside their own callback, and
 * when cancelled after the property is gone.
 */
#include "platform/Published.h"

#include <QStringList>
#include <QTest>

class TestPublished : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void willChangeThenSubscribersThenStore() {
        QStringList events;
        // The will-change lambda reads the property through this pointer, which is filled in once
        // the object exists.
        Published<int> *property = nullptr;
        Published<int> value(
            1, [&] { events << QStringLiteral("will-change %1").arg(property->value()); });
        property = &value;
        Cancellable token = value.subscribe([&](int v) {
            events << QStringLiteral("value %1 while stored %2").arg(v).arg(value.value());
        });
        value.set(2);
        QCOMPARE(events, (QStringList{"value 1 while stored 1", "will-change 1",
                                      "value 2 while stored 1"}));
        QCOMPARE(value.value(), 2);
    }

    void equalValueIsAPublication() {
        Published<int> value(3);
        int calls = 0;
        Cancellable token = value.subscribe([&](int) { ++calls; });
        value.set(3);
        value.modify([](int &v) { v += 0; });
        // Three calls: one at subscribe, one for set(3) and one for the modify that changes
        // nothing.
        QCOMPARE(calls, 3);
    }

    void cancelledAndDestroyedTokensStop() {
        Published<int> value(0);
        int calls = 0;
        {
            Cancellable token = value.subscribe([&](int) { ++calls; });
            value.set(1);
        }
        value.set(2);
        // Two calls: one at subscribe and one for set(1). set(2) comes after the token's scope has
        // ended.
        QCOMPARE(calls, 2);
    }

    void subscriberMayCancelItselfWhileCalled() {
        Published<int> value(0);
        Cancellable token;
        int calls = 0;
        token = value.subscribe([&](int v) {
            ++calls;
            if (v == 1)
                token.cancel();
        });
        value.set(1);
        value.set(2);
        // Two calls: one at subscribe with 0 and one for the set(1) that cancels. set(2) reaches
        // no one.
        QCOMPARE(calls, 2);
    }

    void tokenMayOutliveProperty() {
        Cancellable token;
        {
            Published<int> value(0);
            token = value.subscribe([](int) {});
        }
        token.cancel(); // must not touch the destroyed property
        QVERIFY(!token.isActive());
    }
};

QTEST_GUILESS_MAIN(TestPublished)
#include "tst_published.moc"
