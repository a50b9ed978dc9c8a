#include "FullDisk.h"
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "platform/DefaultsStore.h"
#include "platform/SettingsFile.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &content) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(content), content.size());
}

// The nine settings keys, by position, for a table.
const AnySettingsKey &settingsKey(int index) {
    switch (index) {
    case 0:
        return SettingsKeys::showDollarPrefix();
    case 1:
        return SettingsKeys::showSymbolPrefix();
    case 2:
        return SettingsKeys::showPercentageSuffix();
    case 3:
        return SettingsKeys::showSparkline();
    case 4:
        return SettingsKeys::updateFrequency();
    case 5:
        return SettingsKeys::launchWhenLogin();
    case 6:
        return SettingsKeys::fiatCurrency();
    case 7:
        return SettingsKeys::favoriteCoins();
    default:
        return SettingsKeys::statusbarIds();
    }
}

} // namespace

class TestDefaultsStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path() const { return m_dir.filePath(QStringLiteral("store.conf")); }

private Q_SLOTS:
    void initTestCase() {
        TestEnvironment::isolateSettings();
        QVERIFY(m_dir.isValid());
    }
    void init() {
        QFile::remove(path());
        TestEnvironment::resetStandardStore();
    }

    // What a later start reads: a second store on the same file, not the writer's memory.
    void everyValueTypeReadsBackFromTheFile_data() {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("true") << QVariant(true);
        QTest::newRow("false") << QVariant(false);
        QTest::newRow("integer") << QVariant(qlonglong(600));
        QTest::newRow("negative integer") << QVariant(std::numeric_limits<qlonglong>::min());
        QTest::newRow("text") << QVariant(QStringLiteral("EUR"));
        QTest::newRow("text with blanks")
            << QVariant(QStringLiteral("  blanks before, between and after  "));
        QTest::newRow("text with line breaks and signs")
            << QVariant(QStringLiteral("a=b \n\"c\"\r\t%20 #x"));
        QTest::newRow("non-ASCII text")
            << QVariant(QStringLiteral("Zürich € 日本 🙅‍♂️ "));
        QTest::newRow("empty text") << QVariant(QString());
        QTest::newRow("empty list") << QVariant(QStringList());
        QTest::newRow("list") << QVariant(QStringList{"a,b", "", " c ", "ü"});
        QTest::newRow("data") << QVariant(QByteArray("{\"object\":\x01\xff}"));
    }
    void everyValueTypeReadsBackFromTheFile() {
        QFETCH(QVariant, value);
        DefaultsStore writer(path());
        writer.setValue(QStringLiteral("key with = and blank"), value);
        writer.setValue(QStringLiteral("other"), true);
        const DefaultsStore reader(path());
        const QVariant read = reader.storedValue(QStringLiteral("key with = and blank"));
        QCOMPARE(read.typeId(), value.typeId());
        QCOMPARE(read, value);
        QCOMPARE(reader.keys(), (QStringList{"key with = and blank", "other"}));
    }

    // A misspelt key text would leave the user's stored choice unread.
    void storedNamesOfTheNineKeys_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("name");
        const char *names[] = {"show_$_prefix",  "show_symbol_prefix", "show_percentage_suffix",
                               "show_sparkline", "update_frequency",   "launch_at_login",
                               "fiat_currency",  "favorite_coins",     "statusbar_ids"};
        for (int i = 0; i < 9; ++i)
            QTest::newRow(names[i]) << i << QString::fromLatin1(names[i]);
    }
    void storedNamesOfTheNineKeys() {
        QFETCH(int, index);
        QFETCH(QString, name);
        const AnySettingsKey &key = settingsKey(index);
        QCOMPARE(key.name(), name);
        QCOMPARE(key.store(), DefaultsStore::standard());
        // The default is registered under that text too.
        QVERIFY(DefaultsStore::standard()->registeredDefault(name).isValid());
    }

    // Lines written by a later version or by hand used to vanish at the next write, silently.
    void undecodableLinesAreKeptAndLoggedOnce() {
        const QByteArray future = "future_setting=z:whatever it means";
        const QByteArray broken = "show_sparkline=b:perhaps";
        const QByteArray noValue = "just some words";
        writeFile(path(), future + "\n" + broken + "\nAppReviewLaunches=i:3\n" + noValue +
                              "\nfiat_currency=s:CHF  \n");
        LogCapture log;
        DefaultsStore store(path());
        // One line for all of them, with their count: a file of garbage used to log every line.
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().first().contains(QStringLiteral(" 3 line(s) ")),
                 qPrintable(log.lines().first()));
        QVERIFY2(log.lines().first().endsWith(QString::fromUtf8(future)),
                 qPrintable(log.lines().first()));
        QCOMPARE(store.storedValue(QStringLiteral("fiat_currency")), QVariant("CHF  "));
        QVERIFY(!store.contains(QStringLiteral("show_sparkline")));

        store.setValue(QStringLiteral("AppReviewLaunches"), qlonglong(4));
        store.setValue(QStringLiteral("AppReviewLaunches"), qlonglong(5));
        QCOMPARE(log.lines().size(), 1);
        const QByteArray written = readFile(path());
        QCOMPARE(written, future + "\n" + broken + "\nAppReviewLaunches=i:5\n" + noValue +
                              "\nfiat_currency=s:CHF  \n");
        const DefaultsStore reader(path());
        QCOMPARE(reader.storedValue(QStringLiteral("AppReviewLaunches")), QVariant(qlonglong(5)));

        // Writing the key of a line that did not decode replaces that line in place.
        store.setValue(QStringLiteral("show_sparkline"), true);
        QCOMPARE(readFile(path()), future + "\nshow_sparkline=b:true\nAppReviewLaunches=i:5\n" +
                                       noValue + "\nfiat_currency=s:CHF  \n");
    }

    // A 50 MB garbage file logged every line (125 MB of log) and was rewritten whole at every
    // change. Over 1 MB it is set aside whole, never deleted nor overwritten, and the store
    // starts afresh.
    // A key stored twice: the last line holds and the earlier one goes when the file is written
    // again; lines that are no setting stay where they were. Catches a reader that keeps the
    // first value, or drops or reorders the other lines.
    void keyStoredTwiceKeepsItsLastLine() {
        const auto setting = [](const char *key, qlonglong value) {
            return QByteArray(key) + '=' + SettingsFile::encodeValue(QVariant(value));
        };
        const QByteArray text = "# note\n" + setting("repeated", 1) + "\nnot a setting\n" +
                                setting("other", 3) + '\n' + setting("repeated", 2) + '\n';
        const SettingsFile file = SettingsFile::parse(text);
        QCOMPARE(file.value(QStringLiteral("repeated")), QVariant(qlonglong(2)));
        QCOMPARE(file.value(QStringLiteral("other")), QVariant(qlonglong(3)));
        QCOMPARE(file.toBytes(), "# note\nnot a setting\n" + setting("other", 3) + '\n' +
                                     setting("repeated", 2) + '\n');
    }

    void fileOverTheLimitIsSetAsideWhole() {
        // One byte over, with a line that reads.
        QByteArray garbage = "fiat_currency=s:EUR\n";
        for (int i = 0; garbage.size() <= DefaultsStore::maximumFileSize; ++i)
            garbage += "garbage line " + QByteArray::number(i) + " \x01\xff=\n";
        garbage.truncate(DefaultsStore::maximumFileSize + 1);
        writeFile(path(), garbage);
        const QDir dir(m_dir.path());
        const QStringList asideFilter{QStringLiteral("store.conf.too-large-*")};

        LogCapture log;
        {
            DefaultsStore store(path());
            QCOMPARE(log.lines().size(), 1);
            QVERIFY2(log.lines().first().contains(QStringLiteral("set aside")),
                     qPrintable(log.lines().first()));
            QVERIFY(!store.contains(QStringLiteral("fiat_currency")));
            const QStringList aside = dir.entryList(asideFilter, QDir::Files);
            QCOMPARE(aside.size(), 1);
            QCOMPARE(readFile(dir.filePath(aside.first())), garbage);
            // A fresh file in its place, which the next change writes.
            QVERIFY(QFile::exists(path()));
            QCOMPARE(readFile(path()), QByteArray());
            store.setValue(QStringLiteral("mine"), true);
            QCOMPARE(readFile(path()), QByteArray("mine=b:true\n"));
        }
        const DefaultsStore reader(path());
        QCOMPARE(reader.storedValue(QStringLiteral("mine")), QVariant(true));
        QCOMPARE(log.lines().size(), 1);

        // A second one, at once: set aside under a name of its own, the first one kept.
        const QByteArray other = garbage + "more\n";
        writeFile(path(), other);
        {
            const DefaultsStore store(path());
            QVERIFY(!store.contains(QStringLiteral("mine")));
        }
        QStringList aside = dir.entryList(asideFilter, QDir::Files);
        QCOMPARE(aside.size(), 2);
        QStringList contents{QString::fromLatin1(readFile(dir.filePath(aside.at(0))).toBase64()),
                             QString::fromLatin1(readFile(dir.filePath(aside.at(1))).toBase64())};
        contents.sort();
        QStringList expected{QString::fromLatin1(garbage.toBase64()),
                             QString::fromLatin1(other.toBase64())};
        expected.sort();
        QVERIFY(contents == expected);
        for (const QString &name : aside)
            QVERIFY(QFile::remove(dir.filePath(name)));
    }

    void changeByAnotherProcessIsKept() {
        DefaultsStore store(path());
        store.setValue(QStringLiteral("mine"), true);
        {
            DefaultsStore other(path());
            other.setValue(QStringLiteral("theirs"), QStringLiteral("kept"));
        }
        store.setValue(QStringLiteral("mine"), false);
        const DefaultsStore reader(path());
        QCOMPARE(reader.storedValue(QStringLiteral("theirs")), QVariant("kept"));
        QCOMPARE(reader.storedValue(QStringLiteral("mine")), QVariant(false));
    }

    // On a full disk the file used to be replaced by an empty one: every setting gone.
    void fullDiskKeepsTheFileAndTheValues_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("full tmpfs") << int(FullDisk::Kind::Tmpfs);
        QTest::newRow("file size limit") << int(FullDisk::Kind::FileSizeLimit);
    }
    void fullDiskKeepsTheFileAndTheValues() {
        QFETCH(int, kind);
        FullDisk disk(FullDisk::Kind{kind});
        if (!disk.isReady())
            QSKIP(qPrintable(QStringLiteral("no full disk to write on: ") + disk.why()));
        const QString file = QDir(disk.path()).filePath(QStringLiteral("Quillmore.conf"));
        LogCapture log;
        DefaultsStore store(file);
        store.setValue(QStringLiteral("favorite_coins"), QStringList{"bitcoin", "ethereum"});
        store.setValue(QStringLiteral("fiat_currency"), QStringLiteral("EUR"));
        const QByteArray before = readFile(file);

        disk.fill();
        QSignalSpy changes(&store, &DefaultsStore::changed);
        store.setValue(QStringLiteral("fiat_currency"), QStringLiteral("CHF"));
        store.setValue(QStringLiteral("show_sparkline"), true);
        QCOMPARE(readFile(file), before);
        QCOMPARE(DefaultsStore(file).storedValue(QStringLiteral("favorite_coins")),
                 QVariant(QStringList{"bitcoin", "ethereum"}));
        // Held in memory and announced, logged once.
        QCOMPARE(store.value(QStringLiteral("fiat_currency")), QVariant("CHF"));
        QCOMPARE(changes.size(), 2);
        QCOMPARE(log.lines().size(), 1);
        QVERIFY2(log.lines().constFirst().startsWith(
                     QStringLiteral("Settings file %1 could not be written: ").arg(file)),
                 qPrintable(log.lines().constFirst()));

        // With room again, the next change writes everything held.
        disk.free();
        store.setValue(QStringLiteral("launch_at_login"), false);
        const DefaultsStore reader(file);
        QCOMPARE(reader.storedValue(QStringLiteral("fiat_currency")), QVariant("CHF"));
        QCOMPARE(reader.storedValue(QStringLiteral("show_sparkline")), QVariant(true));
        QCOMPARE(reader.storedValue(QStringLiteral("favorite_coins")),
                 QVariant(QStringList{"bitcoin", "ethereum"}));
        QCOMPARE(reader.storedValue(QStringLiteral("launch_at_login")), QVariant(false));
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"Quillmore.conf"});
    }

    // A write killed half-way leaves its temporary file; the next start removes it, and only it.
    void temporaryFilesOfAKilledWriteGoAtStart() {
        writeFile(path(), "fiat_currency=s:EUR\n");
        const QString ours = path() + QStringLiteral(".quillmore-write-0badf00d");
        const QString notOurs = path() + QStringLiteral(".backup");
        writeFile(ours, "fiat_currency=s:CHF\n");
        writeFile(notOurs, "fiat_currency=s:JPY\n");
        const DefaultsStore store(path());
        QVERIFY(!QFile::exists(ours));
        QVERIFY(QFile::exists(notOurs));
        QCOMPARE(store.storedValue(QStringLiteral("fiat_currency")), QVariant("EUR"));
        QFile::remove(notOurs);
    }

    // Copies from the synced file set many keys at once: one write, and a key that already holds
    // the value is no change (its observers, such as the poll timer, are not woken).
    void settingSeveralValuesWritesOnceAndAnnouncesOnlyChanges() {
        DefaultsStore store(path());
        store.setValue(QStringLiteral("update_frequency"), qlonglong(5));
        store.setValue(QStringLiteral("fiat_currency"), QStringLiteral("USD"));
        const QByteArray before = readFile(path());
        QSignalSpy changes(&store, &DefaultsStore::changed);
        store.setValues({{QStringLiteral("update_frequency"), qlonglong(5)},
                         {QStringLiteral("fiat_currency"), QStringLiteral("USD")}});
        QCOMPARE(changes.size(), 0);
        QCOMPARE(readFile(path()), before);

        store.setValues({{QStringLiteral("update_frequency"), qlonglong(5)},
                         {QStringLiteral("fiat_currency"), QStringLiteral("EUR")},
                         {QStringLiteral("show_sparkline"), true}});
        QCOMPARE(changes.size(), 2);
        QCOMPARE(changes.at(0).at(0).toString(), QStringLiteral("fiat_currency"));
        QCOMPARE(changes.at(1).at(0).toString(), QStringLiteral("show_sparkline"));
        const DefaultsStore reader(path());
        QCOMPARE(reader.storedValue(QStringLiteral("fiat_currency")), QVariant("EUR"));
        QCOMPARE(reader.storedValue(QStringLiteral("show_sparkline")), QVariant(true));
    }
};

QTEST_GUILESS_MAIN(TestDefaultsStore)
#include "tst_defaultsstore.moc"
