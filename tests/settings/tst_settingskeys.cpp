/*
 * Qt Test suite for the typed settings keys kept in the standard defaults store. It checks their
 * defaults and names, which values reach disk, how values of each type are stored, reset, and
 * reads of a value of the wrong type. It also checks subscription delivery for single keys and for
 * groups of keys. initTestCase isolates the user folders and registers every key once. init then
 * resets the standard store before each test so no write carries over. Several tests open a second
 * DefaultsStore on the same file path so that they check what was written to disk, not what is
 * held in memory.
 */
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "platform/DefaultsStore.h"
#include "settings/SettingsKeys.h"

#include <QFile>
#include <QSignalSpy>
#include <QTest>

class TestSettingsKeys : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The user folders are isolated before registration so that the store the keys register
    // against, and any file it later writes, lives in the test's own folders.
    void initTestCase() {
        TestEnvironment::isolateUserFolders();
        SettingsKeys::registerAll();
    }
    void init() { TestEnvironment::resetStandardStore(); }

    void defaultsOnFreshStore() {
        // The expected lists and scalars are the registered defaults. They are seen here because
        // init reset the store, so nothing stored overrides them.
        QCOMPARE(SettingsKeys::favoriteCoins().value(),
                 (QStringList{"bitcoin", "ethereum", "binancecoin", "cardano", "polkadot",
                              "uniswap", "solana", "dogecoin"}));
        QCOMPARE(SettingsKeys::statusbarIds().value(), QStringList{"bitcoin"});
        QCOMPARE(SettingsKeys::showDollarPrefix().value(), true);
        QCOMPARE(SettingsKeys::showSymbolPrefix().value(), true);
        QCOMPARE(SettingsKeys::showPercentageSuffix().value(), false);
        QCOMPARE(SettingsKeys::showSparkline().value(), false);
        QCOMPARE(SettingsKeys::updateFrequency().value(), qint64(5));
        QCOMPARE(SettingsKeys::launchWhenLogin().value(), false);
        QCOMPARE(SettingsKeys::fiatCurrency().value(), QStringLiteral("USD"));
        // The stored key text can differ from the accessor name. Here it contains a "$", so code
        // that reads by key text must use this exact string.
        QCOMPARE(SettingsKeys::showDollarPrefix().name(), QStringLiteral("show_$_prefix"));
        QCOMPARE(ShortcutName::togglePopover, QStringLiteral("togglePopover"));
        QCOMPARE(ShortcutName::jumpTrade, QStringLiteral("jumpTrade"));
    }

    void readersByKeyTextSeeDefaults() {
        // This reads the raw store by key text, without going through the typed key. It still sees
        // 5, so registration makes the defaults visible to untyped readers as well.
        const QVariant v = DefaultsStore::standard()->value(QStringLiteral("update_frequency"));
        QCOMPARE(v.toLongLong(), 5);
        QCOMPARE(DefaultsStore::standard()->value(QStringLiteral("statusbar_ids")).toStringList(),
                 QStringList{"bitcoin"});
    }

    void registeringWritesNothingToDisk() {
        // No file exists after registration and reset, so registering defaults does not persist
        // them.
        QVERIFY(!QFile::exists(DefaultsStore::standard()->filePath()));
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("EUR"));
        QFile file(DefaultsStore::standard()->filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray content = file.readAll();
        // Only the key that was explicitly set appears in the file. Defaults such as
        // favorite_coins and update_frequency stay unwritten even once the file exists.
        QVERIFY(content.contains("fiat_currency"));
        QVERIFY(!content.contains("favorite_coins"));
        QVERIFY(!content.contains("update_frequency"));
    }

    void storedEmptyListIsAValue() {
        // An empty list is a stored value of its own. Reading it back gives the empty list, not
        // the eight-coin default.
        SettingsKeys::favoriteCoins().setValue({});
        QCOMPARE(SettingsKeys::favoriteCoins().value(), QStringList());
        // Read back from the file, not from memory.
        DefaultsStore fromDisk(DefaultsStore::standard()->filePath());
        // The type check shows the empty list is written as a string list. It is neither dropped
        // nor saved in a form that would read back as a missing key.
        QCOMPARE(fromDisk.storedValue(QStringLiteral("favorite_coins")).typeId(),
                 int(QMetaType::QStringList));
        QCOMPARE(fromDisk.storedValue(QStringLiteral("favorite_coins")).toStringList(),
                 QStringList());
    }

    void valuesKeepTheirTypesAcrossLaunches() {
        SettingsKeys::showSparkline().setValue(true);
        SettingsKeys::updateFrequency().setValue(600);
        // These values contain characters that a plain text format could misread: an "=", a
        // newline, quotes, a non-ASCII character, a comma inside a list item and an empty item.
        // They must all come back unchanged.
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("a=b \n\"c\" €"));
        SettingsKeys::statusbarIds().setValue({"a,b", "", "ü"});
        DefaultsStore fromDisk(DefaultsStore::standard()->filePath());
        QCOMPARE(fromDisk.storedValue("show_sparkline"), QVariant(true));
        // The frequency comes back from disk as qlonglong, not as text or a narrower int.
        QCOMPARE(fromDisk.storedValue("update_frequency"), QVariant(qlonglong(600)));
        QCOMPARE(fromDisk.storedValue("fiat_currency"), QVariant(QStringLiteral("a=b \n\"c\" €")));
        QCOMPARE(fromDisk.storedValue("statusbar_ids"), QVariant(QStringList{"a,b", "", "ü"}));
    }

    void removingReturnsTheDefault() {
        SettingsKeys::statusbarIds().setValue({"ethereum"});
        QCOMPARE(SettingsKeys::statusbarIds().value(), QStringList{"ethereum"});
        // reset removes the stored entry rather than writing the default, so the next read falls
        // back to "bitcoin".
        SettingsKeys::statusbarIds().reset();
        QCOMPARE(SettingsKeys::statusbarIds().value(), QStringList{"bitcoin"});
    }

    void valueOfAnotherTypeReadsAsDefault() {
        // A string is written straight into the store under an integer key. The typed read then
        // fails to convert it and returns the default 5 instead of 0 or an error.
        DefaultsStore::standard()->setValue(QStringLiteral("update_frequency"),
                                            QStringLiteral("x"));
        QCOMPARE(SettingsKeys::updateFrequency().value(), qint64(5));
    }

    void initialOptionDeliversOnce() {
        QList<qint64> seen;
        Cancellable token =
            SettingsKeys::updateFrequency().subscribe([&](qint64 v) { seen.append(v); }, true);
        QCOMPARE(seen, QList<qint64>{5});
        SettingsKeys::updateFrequency().setValue(10);
        // Subscribers are notified on every write, not only on a change. Two writes of 10 give two
        // deliveries, so the list ends as 5, 10, 10.
        SettingsKeys::updateFrequency().setValue(10); // an equal value is a write too
        QCOMPARE(seen, (QList<qint64>{5, 10, 10}));
    }

    void withoutInitialNothingUntilNextWrite() {
        QList<qint64> seen;
        Cancellable token =
            SettingsKeys::updateFrequency().subscribe([&](qint64 v) { seen.append(v); });
        QVERIFY(seen.isEmpty());
        // A write to a different key must not reach this key's subscriber.
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("EUR")); // another key
        QVERIFY(seen.isEmpty());
        SettingsKeys::updateFrequency().setValue(30);
        QCOMPARE(seen, QList<qint64>{30});
        // Cancelling the token stops delivery, so the later write of 60 is not seen.
        token.cancel();
        SettingsKeys::updateFrequency().setValue(60);
        QCOMPARE(seen, QList<qint64>{30});
    }

    void listOfKeysEmitsWithoutValue() {
        int events = 0;
        // subscribeAll takes a list of keys and a callback with no argument. With the initial flag
        // it fires once at subscription, so events starts at 1.
        Cancellable token = AnySettingsKey::subscribeAll(
            {&SettingsKeys::showDollarPrefix(), &SettingsKeys::fiatCurrency()}, [&] { ++events; },
            true);
        QCOMPARE(events, 1);
        SettingsKeys::showDollarPrefix().setValue(false);
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("JPY"));
        // showSparkline is not in the subscribed list. Only the two listed writes count, giving 1
        // + 2 = 3.
        SettingsKeys::showSparkline().setValue(true);
        QCOMPARE(events, 3);
    }
};

// QTEST_GUILESS_MAIN runs the suite without a GUI application, since only the store and signals
// are used.
QTEST_GUILESS_MAIN(TestSettingsKeys)
#include "tst_settingskeys.moc"
