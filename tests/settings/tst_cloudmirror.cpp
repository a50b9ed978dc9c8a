/*
 * Tests CloudUserDefaults, which copies a DefaultsStore (local.conf) into a KeyValueFile JSON file
 * under a "synced" folder and copies outside changes of that file back. init gives each test a
 * fresh temporary folder, a local store with the registered defaults and the file object;
 * startMirror joins them under a key prefix and spies on notificationPosted. Outside changes come
 * from the cloud_writer helper process, which swaps the whole file in as a sync client does, and
 * the tests then check the local store, the file's bytes, the notices and the log lines. Tests
 * that count paced changes use the ManualClock, which only moves when told.
 */
#include "FakeHttpService.h"
#include "FullDisk.h"
#include "LogCapture.h"
#include "ManualClock.h"
#include "TestEnvironment.h"
#include "market/DataCenter.h"
#include "platform/ConnectivityMonitor.h"
#include "platform/DefaultsStore.h"
#include "platform/KeyValueFile.h"
#include "settings/CloudUserDefaults.h"
#include "settings/SettingsKeys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The file as a fresh reader sees it.
QByteArray fileBytes(const QString &path) {
    QFile file(path);
    // A missing or unreadable file gives empty bytes, which fileObject then rejects.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns nullopt for anything that is not a JSON object (empty bytes, an array, cut-short text),
// so tests can QVERIFY the result before using it.
std::optional<QJsonObject> fileObject(const QString &path) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(fileBytes(path), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// The defaults each local store registers; with an empty prefix they reach the file even when
// never set.
const QVariantMap registered{
    {"show_$_prefix", true},
    {"show_sparkline", false},
    {"update_frequency", qint64(5)},
    {"fiat_currency", QStringLiteral("USD")},
    {"favorite_coins", QStringList{"bitcoin", "ethereum"}},
};

} // namespace

class TestCloudMirror : public QObject {
    Q_OBJECT

private:
    // Replaces the file from another process, at once, as a sync client does.
    void replaceFromOutside(const QByteArray &content) {
        QProcess writer;
        // CLOUD_WRITER holds the helper's path; "replace" reads standard input until the write
        // channel closes and commits it through QSaveFile, exiting with 0 only when the commit
        // succeeded.
        writer.start(QStringLiteral(CLOUD_WRITER), {m_cloudPath, QStringLiteral("replace")});
        QVERIFY(writer.waitForStarted());
        writer.write(content);
        writer.closeWriteChannel();
        QVERIFY(writer.waitForFinished());
        QCOMPARE(writer.exitCode(), 0);
    }

    // The file paced by the test's clock, which stands still until moved.
    void useManualClock() {
        // Replaces m_cloud, so it must run before startMirror, which takes m_cloud.get().
        m_cloud = std::make_unique<KeyValueFile>(m_cloudPath, nullptr, &m_clock);
    }

    // replaceFromOutside(), then waits until the event loop has seen the change.
    void replaceAndLetItBeSeen(const QByteArray &content) {
        // Watches the folder rather than the file because the helper puts a new file in place
        // instead of writing the old one.
        QFileSystemWatcher watcher({QFileInfo(m_cloudPath).absolutePath()});
        QSignalSpy seen(&watcher, &QFileSystemWatcher::directoryChanged);
        replaceFromOutside(content);
        // Waiting for the folder signal makes each replace reach the event loop before the next
        // starts, so a burst counts as separate outside changes.
        QTRY_VERIFY(!seen.isEmpty());
    }

    void startMirror(const QString &prefix, DefaultsStore *local = nullptr) {
        // Defaults to m_local; tests that pass DefaultsStore::standard() mirror the program's
        // shared store.
        m_mirror =
            std::make_unique<CloudUserDefaults>(local ? local : m_local.get(), m_cloud.get());
        // The spy exists before start so a notice posted during start, as with a newer file, is
        // counted.
        m_posted =
            std::make_unique<QSignalSpy>(m_mirror.get(), &CloudUserDefaults::notificationPosted);
        m_mirror->start(prefix);
    }

    // A start after the synced file was changed elsewhere (fiat_currency USD here, EUR there),
    // the file newer or older than the local settings.
    void startAfterSyncedFileChanged(bool fileNewer) {
        m_local->setValue("fiat_currency", QStringLiteral("USD"));
        // No KeyValueFile holds the path while the test writes it directly.
        m_cloud.reset();
        QDir().mkpath(QFileInfo(m_cloudPath).absolutePath());
        QFile file(m_cloudPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(R"({"fiat_currency": "EUR"})");
        file.close();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The file is set to now or 60 s back and local.conf to 30 s back, so the file is 30 s
        // newer or 30 s older than the local store.
        QVERIFY(file.setFileTime(fileNewer ? now : now.addSecs(-60),
                                 QFileDevice::FileModificationTime));
        file.close();
        QFile local(m_dir->filePath("local.conf"));
        QVERIFY(local.open(QIODevice::ReadWrite));
        QVERIFY(local.setFileTime(now.addSecs(-30), QFileDevice::FileModificationTime));
        local.close();
        // A new store reads local.conf with its back-dated time and registers the defaults again,
        // as init does.
        m_local = std::make_unique<DefaultsStore>(m_dir->filePath(QStringLiteral("local.conf")));
        m_local->registerDefaults(registered);

        // The mirror starts on the prepared file, so the comparison of the two times happens
        // inside start.
        m_cloud = std::make_unique<KeyValueFile>(m_cloudPath);
        startMirror(QString());
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    // Under a "synced" subfolder, which does not exist until a write creates it.
    QString m_cloudPath;
    std::unique_ptr<DefaultsStore> m_local;
    std::unique_ptr<KeyValueFile> m_cloud;
    std::unique_ptr<CloudUserDefaults> m_mirror;
    std::unique_ptr<QSignalSpy> m_posted;
    // Counts log lines by their full text, so a warning given twice shows up.
    std::unique_ptr<LogCapture> m_log;
    // Stands still: outside changes are announced at most once until a test moves it.
    ManualClock m_clock;

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateSettings(); }

    void init() {
        // The log capture is made first and destroyed last, so it sees messages from every other
        // object's life; cleanup destroys the mirror before the file and local store it points at.
        m_log = std::make_unique<LogCapture>();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // The "synced" folder is not created here; localChangesGoToTheFile relies on the file
        // being absent at start.
        m_cloudPath = m_dir->filePath(QStringLiteral("synced/cloud-settings.json"));
        m_local = std::make_unique<DefaultsStore>(m_dir->filePath(QStringLiteral("local.conf")));
        m_local->registerDefaults(registered);
        m_cloud = std::make_unique<KeyValueFile>(m_cloudPath);
        TestEnvironment::resetStandardStore();
    }

    void cleanup() {
        m_posted.reset();
        m_mirror.reset();
        m_cloud.reset();
        m_local.reset();
        m_dir.reset();
        m_log.reset();
    }

    void syncedFileIsUnderTheUserDataFolder() {
        QCOMPARE(KeyValueFile::cloudSettingsPath(),
                 QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                     QStringLiteral("/Quillmore/cloud-settings.json"));
    }

    void localChangesGoToTheFile_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QStringList>("keys");
        // QJsonObject keys come sorted, so an empty prefix gives the local "custom" and the five
        // registered keys in alphabetical order.
        QTest::newRow("empty prefix")
            << QString() << QStringList{"custom",        "favorite_coins", "fiat_currency",
                                        "show_$_prefix", "show_sparkline", "update_frequency"};
        // Only keys starting with "show_" are copied, so the file holds two keys.
        QTest::newRow("show_") << "show_" << QStringList{"show_$_prefix", "show_sparkline"};
    }

    void localChangesGoToTheFile() {
        QFETCH(QString, prefix);
        QFETCH(QStringList, keys);
        startMirror(prefix);
        // Starting alone writes nothing; the first local change creates the file.
        QVERIFY(!QFile::exists(m_cloudPath));
        m_local->setValue("custom", QStringLiteral("x"));
        m_local->setValue("show_sparkline", true);
        // Every matching key goes, the unchanged and the registered ones too.
        std::optional<QJsonObject> cloud = fileObject(m_cloudPath);
        QVERIFY(cloud);
        QCOMPARE(cloud->keys(), keys);
        QCOMPARE(cloud->value("show_sparkline"), QJsonValue(true));
        QCOMPARE(cloud->value("show_$_prefix"), QJsonValue(true));
        if (prefix.isEmpty()) {
            QCOMPARE(cloud->value("update_frequency"), QJsonValue(5));
            QCOMPARE(cloud->value("custom"), QJsonValue("x"));
        }
        // Local changes post no notice; only changes from outside do.
        QCOMPARE(m_posted->size(), 0);
    }

    void fileChangesComeBack_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("all");
        QTest::newRow("empty prefix") << QString() << true;
        QTest::newRow("show_") << "show_" << false;
    }

    void fileChangesComeBack() {
        QFETCH(QString, prefix);
        QFETCH(bool, all);
        startMirror(prefix);
        const QByteArray content =
            R"({"fiat_currency": "EUR", "show_sparkline": true,)"
            R"( "update_frequency": 30, "favorite_coins": ["bitcoin"], "elsewhere": "kept"})";
        replaceFromOutside(content);
        QTRY_COMPARE(m_posted->size(), 1);
        // The first argument is the notice name, the second the whole file as a QJsonObject.
        QCOMPARE(m_posted->first().at(0).toString(), QStringLiteral("CloudSyncNotification"));
        // The whole file, the keys outside the prefix included.
        QCOMPARE(m_posted->first().at(1).value<QJsonObject>(),
                 QJsonDocument::fromJson(content).object());

        const DefaultsStore fresh(m_dir->filePath(QStringLiteral("local.conf")));
        QCOMPARE(fresh.storedValue("show_sparkline"), QVariant(true));
        QCOMPARE(fresh.storedValue("fiat_currency"),
                 all ? QVariant(QStringLiteral("EUR")) : QVariant());
        QCOMPARE(fresh.storedValue("update_frequency"), all ? QVariant(qint64(30)) : QVariant());
        QCOMPARE(fresh.storedValue("favorite_coins"),
                 all ? QVariant(QStringList{"bitcoin"}) : QVariant());
        QCOMPARE(fresh.storedValue("elsewhere"),
                 all ? QVariant(QStringLiteral("kept")) : QVariant());
    }

    void copyFromTheFileIsNotWrittenBack() {
        startMirror(QString());
        QSignalSpy localChanges(m_local.get(), &DefaultsStore::changed);
        const QByteArray content = R"({"fiat_currency": "EUR"})";
        replaceFromOutside(content);
        QTRY_COMPARE(m_posted->size(), 1);
        // One changed signal for the whole copy, though the file held a single key here.
        QCOMPARE(localChanges.size(), 1);
        QCOMPARE(m_local->value("fiat_currency"), QVariant(QStringLiteral("EUR")));
        // Not a byte of ours: the local keys did not go back.
        QCOMPARE(fileBytes(m_cloudPath), content);

        // The guard is lifted afterwards.
        m_local->setValue("show_sparkline", true);
        // The next local change writes every key again, EUR taken from the file included.
        QCOMPARE(fileObject(m_cloudPath)->value("show_sparkline"), QJsonValue(true));
        QCOMPARE(fileObject(m_cloudPath)->value("fiat_currency"), QJsonValue("EUR"));
    }

    void everyReplaceIsSeen() {
        startMirror(QString());
        replaceFromOutside(R"({"fiat_currency": "EUR"})");
        QTRY_COMPARE(m_local->value("fiat_currency"), QVariant(QStringLiteral("EUR")));
        // Our own write in between is not an outside change.
        m_local->setValue("show_sparkline", true);
        replaceFromOutside(R"({"fiat_currency": "GBP"})");
        QTRY_COMPARE(m_local->value("fiat_currency"), QVariant(QStringLiteral("GBP")));
        replaceFromOutside(R"({"fiat_currency": "JPY"})");
        QTRY_COMPARE(m_local->value("fiat_currency"), QVariant(QStringLiteral("JPY")));
        // One notice per replace: EUR, GBP and JPY.
        QCOMPARE(m_posted->size(), 3);
    }

    void fileThatDoesNotParseIsLeftAlone_data() {
        QTest::addColumn<QByteArray>("content");
        // Three kinds of bad content: cut short, valid JSON that is not an object, and not JSON at
        // all.
        QTest::newRow("cut short") << QByteArray("{\"fiat_currency\": \"EU");
        QTest::newRow("an array") << QByteArray(R"(["fiat_currency"])");
        QTest::newRow("not JSON") << QByteArray("fiat_currency=EUR\n");
    }

    void fileThatDoesNotParseIsLeftAlone() {
        QFETCH(QByteArray, content);
        // Expected once for the whole bad spell, not once per change.
        const QString logLine =
            m_cloudPath + QStringLiteral(" is not a JSON object; it is left as it is until it "
                                         "is one again");
        startMirror(QString());
        replaceFromOutside(content);
        QTRY_COMPARE(m_log->count(logLine), 1);
        m_local->setValue("show_sparkline", true);
        m_local->setValue("fiat_currency", QStringLiteral("CHF"));
        // While the file does not parse, local changes do not overwrite it.
        QCOMPARE(fileBytes(m_cloudPath), content);
        QCOMPARE(m_log->count(logLine), 1);
        QCOMPARE(m_posted->size(), 0);

        // Once it parses again, it counts, and our copies go to it again.
        replaceFromOutside(R"({"update_frequency": 60})");
        QTRY_COMPARE(m_posted->size(), 1);
        QCOMPARE(m_local->value("update_frequency"), QVariant(qint64(60)));
        m_local->setValue("show_sparkline", false);
        QCOMPARE(fileObject(m_cloudPath)->value("fiat_currency"), QJsonValue("CHF"));
    }

    void fileThatDoesNotParseAtStartIsLeftAlone() {
        m_cloud.reset();
        QDir().mkpath(QFileInfo(m_cloudPath).absolutePath());
        QFile file(m_cloudPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Written before the KeyValueFile exists, so the file is unreadable from its very start.
        file.write("{ half");
        file.close();
        m_cloud = std::make_unique<KeyValueFile>(m_cloudPath);
        QVERIFY(!m_cloud->isReadable());
        startMirror(QString());
        m_local->setValue("show_sparkline", true);
        QCOMPARE(fileBytes(m_cloudPath), QByteArray("{ half"));
    }

    void deletedKeyStaysOnTheOtherSide() {
        startMirror(QString());
        m_local->setValue("custom", QStringLiteral("x"));
        QCOMPARE(fileObject(m_cloudPath)->value("custom"), QJsonValue("x"));
        // Removing a local key does not remove it from the file; show_sparkline's write keeps
        // "custom" there.
        m_local->remove("custom");
        m_local->setValue("show_sparkline", true);
        QCOMPARE(fileObject(m_cloudPath)->value("custom"), QJsonValue("x"));

        // The next change from elsewhere brings it back.
        QJsonObject cloud = *fileObject(m_cloudPath);
        cloud.insert("fiat_currency", "EUR");
        // Any outside change brings every file key back, "custom" included.
        replaceFromOutside(QJsonDocument(cloud).toJson());
        QTRY_COMPARE(m_posted->size(), 1);
        QCOMPARE(m_local->storedValue("custom"), QVariant(QStringLiteral("x")));

        // A key gone from the file stays in the local store.
        replaceFromOutside(R"({"fiat_currency": "GBP"})");
        QTRY_COMPARE(m_posted->size(), 2);
        QCOMPARE(m_local->storedValue("custom"), QVariant(QStringLiteral("x")));
    }

    void secretsStayLocal() {
        startMirror(QString());
        // This key is checked both by name and by searching the raw bytes, and an outside value
        // for it must not replace the local one.
        m_local->setValue("usage_reporting_secret", QStringLiteral("s3cret"));
        m_local->setValue("show_sparkline", true);
        QVERIFY(!fileObject(m_cloudPath)->contains("usage_reporting_secret"));
        QVERIFY(!fileBytes(m_cloudPath).contains("s3cret"));

        replaceFromOutside(R"({"usage_reporting_secret": "other", "fiat_currency": "EUR"})");
        QTRY_COMPARE(m_posted->size(), 1);
        QCOMPARE(m_local->value("fiat_currency"), QVariant(QStringLiteral("EUR")));
        QCOMPARE(m_local->value("usage_reporting_secret"), QVariant(QStringLiteral("s3cret")));
    }

    void valuesKeepTheirTypes() {
        startMirror(QString());
        m_local->setValue("flag", true);
        m_local->setValue("count", qint64(42));
        m_local->setValue("ratio", 0.25);
        m_local->setValue("name", QStringLiteral("text"));
        m_local->setValue("list", QStringList{"a", "b"});
        // An empty list must still be written as an empty JSON array.
        m_local->setValue("empty", QStringList{});
        const QJsonObject cloud = *fileObject(m_cloudPath);
        QCOMPARE(cloud.value("flag"), QJsonValue(true));
        QCOMPARE(cloud.value("count"), QJsonValue(42));
        QCOMPARE(cloud.value("ratio"), QJsonValue(0.25));
        QCOMPARE(cloud.value("name"), QJsonValue("text"));
        QCOMPARE(cloud.value("list"), QJsonValue(QJsonArray{"a", "b"}));
        QCOMPARE(cloud.value("empty"), QJsonValue(QJsonArray{}));

        replaceFromOutside(R"({"flag2": false, "count2": 7, "ratio2": 1.5, "name2": "t",)"
                           R"( "list2": ["x"], "empty2": [], "update_frequency": 10.0})");
        QTRY_COMPARE(m_posted->size(), 1);
        const DefaultsStore fresh(m_dir->filePath(QStringLiteral("local.conf")));
        QCOMPARE(fresh.storedValue("flag2").typeId(), int(QMetaType::Bool));
        QCOMPARE(fresh.storedValue("count2"), QVariant(qint64(7)));
        QCOMPARE(fresh.storedValue("count2").typeId(), int(QMetaType::LongLong));
        QCOMPARE(fresh.storedValue("ratio2"), QVariant(1.5));
        QCOMPARE(fresh.storedValue("name2"), QVariant(QStringLiteral("t")));
        QCOMPARE(fresh.storedValue("list2"), QVariant(QStringList{"x"}));
        // An empty JSON array comes in as an empty QStringList, not as an untyped list.
        QCOMPARE(fresh.storedValue("empty2").typeId(), int(QMetaType::QStringList));
        QCOMPARE(fresh.storedValue("update_frequency"), QVariant(qint64(10)));
    }

    void valuesTheSettingsCannotHoldAreSkipped_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("value");
        // The first four values fit no setting type; the last four have the wrong type for a
        // registered setting, such as text or 2.5 for the integer update_frequency.
        QTest::newRow("object") << "odd" << QByteArray(R"({"a": 1})");
        QTest::newRow("list of numbers") << "odd" << QByteArray("[1, 2]");
        QTest::newRow("mixed list") << "odd" << QByteArray(R"(["a", 1])");
        QTest::newRow("null") << "odd" << QByteArray("null");
        QTest::newRow("text for an integer setting")
            << "update_frequency" << QByteArray(R"("fast")");
        QTest::newRow("fraction for an integer setting") << "update_frequency" << QByteArray("2.5");
        QTest::newRow("number for a text setting") << "fiat_currency" << QByteArray("978");
        QTest::newRow("text for a list setting") << "favorite_coins" << QByteArray(R"("bitcoin")");
    }

    void valuesTheSettingsCannotHoldAreSkipped() {
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        startMirror(QString());
        // Builds, for example, {"update_frequency": 2.5, "name": "ok"}: "name" must still come in
        // while the bad key is skipped and logged once.
        replaceFromOutside("{\"" + key.toUtf8() + "\": " + value + R"(, "name": "ok"})");
        QTRY_COMPARE(m_posted->size(), 1);
        QCOMPARE(m_local->storedValue("name"), QVariant(QStringLiteral("ok")));
        QVERIFY(!m_local->contains(key));
        QCOMPARE(
            m_log->count(
                QStringLiteral("Synced setting %1 has a value the settings cannot hold; not copied")
                    .arg(key)),
            1);
    }

    // A sync client replacing the file many times a second used to set every key each time, and
    // update_frequency set to its own value restarted the poll timer, which fires at once: one
    // markets and one Coinbase request per outside change.
    void outsideWriterBurstSendsNoExtraRequests() {
        // 3600 s keeps the poll timer from ticking again on its own during the test.
        SettingsKeys::updateFrequency().setValue(3600);
        FakeMarketService service;
        QVERIFY(service.start());
        service.setProbeOnline(true);
        QNetworkAccessManager network;
        int fallbackFetches = 0;
        DataCenter::Services services = service.dataCenterServices(&network);
        // Live feed touches do nothing, fallback fetches are counted and rates never complete, so
        // only polls and fallback calls can show extra work.
        services.touchLiveFeed = [] {};
        services.fetchFallbackTickers = [&] { ++fallbackFetches; };
        services.fetchRates = [](RatesCompletion) {};
        services.pollOnTimer = true;
        DataCenter dataCenter(services);
        // Created, connected, and the poll timer's first tick.
        QTRY_VERIFY(dataCenter.connectivity()->isConnected());
        // The baseline: one fallback fetch and two markets requests before any outside change.
        QTRY_COMPARE(fallbackFetches, 1);
        QTRY_COMPARE(service.marketsRequestCount(), 2);

        useManualClock();
        startMirror(QString(), DefaultsStore::standard());
        // Setting a value through the standard store makes the mirror write the file the loop then
        // edits.
        SettingsKeys::fiatCurrency().setValue(QStringLiteral("USD"));
        QJsonObject content = *fileObject(m_cloudPath);
        const int markets = service.marketsRequestCount();
        for (int i = 0; i < 25; ++i) {
            content.insert("counter", i);
            // Counter values 0 to 24, each replace seen by the event loop before the next.
            replaceAndLetItBeSeen(QJsonDocument(content).toJson());
        }
        // Moving the clock by one pace lets the held changes in; the last counter, 24, must
        // arrive.
        m_clock.advance(KeyValueFile::externalChangePace);
        QTRY_COMPARE(DefaultsStore::standard()->storedValue("counter"), QVariant(qint64(24)));
        // No new markets request and no new fallback fetch: update_frequency, which keeps its
        // value, did not restart the timer.
        QCOMPARE(service.marketsRequestCount(), markets);
        QCOMPARE(fallbackFetches, 1);
        // The first change at once, the rest as one a second later.
        QCOMPARE(m_posted->size(), 2);
    }

    // Outside changes come in at most once a second, the last content each time.
    void outsideChangesComeAtTheirOwnPace() {
        useManualClock();
        startMirror(QString());
        QSignalSpy localChanges(m_local.get(), &DefaultsStore::changed);
        for (const char *currency : {"EUR", "GBP", "JPY", "CHF"})
            replaceAndLetItBeSeen(QByteArray("{\"fiat_currency\": \"") + currency + "\"}");
        // The first change comes in at once; the other three wait for the clock.
        QTRY_COMPARE(m_posted->size(), 1);
        m_clock.advance(KeyValueFile::externalChangePace);
        // After one pace only the last content, CHF, comes in, so at most two local changes happen
        // for four replaces.
        QTRY_COMPARE(m_local->value("fiat_currency"), QVariant(QStringLiteral("CHF")));
        QCOMPARE(m_posted->size(), 2);
        QVERIFY(localChanges.size() <= 2);
    }

    // A local change used to copy every local key over a newer value from elsewhere that was
    // already in the file; the value then went back to the older one on both sides.
    void localChangeTakesInTheNewerFileFirst_data() {
        QTest::addColumn<QString>("localKey");
        QTest::addColumn<QVariant>("localValue");
        QTest::addColumn<QString>("expectedCurrency");
        QTest::newRow("another key") << "show_sparkline" << QVariant(true) << "EUR";
        // Set here after the file changed: the newer one.
        QTest::newRow("the same key")
            << "fiat_currency" << QVariant(QStringLiteral("CHF")) << "CHF";
    }
    void localChangeTakesInTheNewerFileFirst() {
        QFETCH(QString, localKey);
        QFETCH(QVariant, localValue);
        QFETCH(QString, expectedCurrency);
        startMirror(QString());
        // Set locally before the outside change, so the file's 30 is the newer update_frequency.
        m_local->setValue("update_frequency", qint64(10));
        // Another machine's change arrives; before its notice is handled, a setting changes here.
        replaceFromOutside(
            R"({"fiat_currency": "EUR", "update_frequency": 30, "show_$_prefix": true})");
        // This local change comes before the outside notice is handled, so the mirror must take in
        // the newer file before writing: another key keeps EUR, the same key set here afterwards
        // keeps CHF.
        m_local->setValue(localKey, localValue);
        const std::optional<QJsonObject> cloud = fileObject(m_cloudPath);
        QVERIFY(cloud);
        QCOMPARE(cloud->value("fiat_currency"), QJsonValue(expectedCurrency));
        QCOMPARE(cloud->value("update_frequency"), QJsonValue(30));
        QCOMPARE(m_local->value("fiat_currency"), QVariant(expectedCurrency));
        // The local 10 gives way to the file's 30 on both sides.
        QCOMPARE(m_local->value("update_frequency"), QVariant(qint64(30)));
        QCOMPARE(m_local->value(localKey), localValue);
        // A fresh store reads local.conf from disk, so the taken-in value was saved, not only held
        // in memory.
        QCOMPARE(DefaultsStore(m_dir->filePath("local.conf")).storedValue("fiat_currency"),
                 QVariant(expectedCurrency));
    }

    // A file changed elsewhere while the program was not running: at the next start it is newer
    // than the local store and comes in; older, it does not.
    void fileChangedWhileNotRunning_data() {
        QTest::addColumn<bool>("fileNewer");
        QTest::newRow("file newer") << true;
        QTest::newRow("file older") << false;
    }
    void fileChangedWhileNotRunning() {
        QFETCH(bool, fileNewer);
        startAfterSyncedFileChanged(fileNewer);
        // A failed QVERIFY returns only from the helper, so the test stops here itself.
        QVERIFY(!QTest::currentTestFailed());
        m_local->setValue("show_sparkline", true);
        // A newer file brings in EUR; with an older one the local USD stays and the local write
        // puts USD into the file.
        const QString expected = fileNewer ? "EUR" : "USD";
        QCOMPARE(m_local->value("fiat_currency"), QVariant(expected));
        QCOMPARE(fileObject(m_cloudPath)->value("fiat_currency"), QJsonValue(expected));
    }

    // After a start that took in a newer synced file, the local store had two observers and one
    // was lifted around a copy in: every outside change then copied all local keys straight back
    // (1,000 of them stalled for seconds).
    void outsideChangeAfterANewerFileAtStartIsNotCopiedBack() {
        // The newer file at start posts one notice and brings in EUR.
        startAfterSyncedFileChanged(true);
        QVERIFY(!QTest::currentTestFailed());
        QCOMPARE(m_posted->size(), 1);
        QCOMPARE(m_local->value("fiat_currency"), QVariant(QStringLiteral("EUR")));

        QByteArray content = R"({"fiat_currency": "GBP")";
        // fiat_currency plus 1,000 keys is 1,001 keys, under the 1,024 limit, so the file is taken
        // in.
        for (int i = 0; i < 1000; ++i)
            content += QStringLiteral(", \"outside_%1\": %1").arg(i).toUtf8();
        content += '}';
        replaceFromOutside(content);
        QTRY_COMPARE(m_posted->size(), 2);
        QCOMPARE(m_local->value("fiat_currency"), QVariant(QStringLiteral("GBP")));
        QCOMPARE(m_local->value("outside_999"), QVariant(qlonglong(999)));
        // Nothing of ours went to the file: the copy in was not copied out again.
        QCOMPARE(fileBytes(m_cloudPath), content);

        // A local change still goes out, once.
        m_local->setValue("show_sparkline", true);
        // A local change writes once, on top of the 1,000 keys taken in.
        QCOMPARE(fileObject(m_cloudPath)->value("show_sparkline"), QJsonValue(true));
        QCOMPARE(fileObject(m_cloudPath)->value("outside_999"), QJsonValue(999));
    }

    // A synced store holds at most 1 MB and 1,024 keys; one 100 MB key used to be copied into
    // the local settings for good, and thousands of keys froze the program on every change.
    void fileOverTheLimitsIsLeftAlone_data() {
        QTest::addColumn<QByteArray>("content");
        QJsonObject big{{"fiat_currency", "EUR"},
                        {"huge", QString(int(KeyValueFile::maximumBytes), QLatin1Char('x'))}};
        QTest::newRow("over 1 MB") << QJsonDocument(big).toJson(QJsonDocument::Compact);
        QJsonObject many{{"fiat_currency", "EUR"}};
        // fiat_currency plus 1,024 keys is 1,025, one over the key limit.
        for (int i = 0; i < 1024; ++i)
            many.insert(QStringLiteral("key%1").arg(i), i);
        QTest::newRow("1,025 keys") << QJsonDocument(many).toJson(QJsonDocument::Compact);
    }
    void fileOverTheLimitsIsLeftAlone() {
        QFETCH(QByteArray, content);
        const QString logLine = m_cloudPath + QStringLiteral(" is over 1 MB or 1024 keys; it is "
                                                             "left as it is until it is within "
                                                             "them again");
        startMirror(QString());
        replaceFromOutside(content);
        QTRY_COMPARE(m_log->count(logLine), 1);
        m_local->setValue("show_sparkline", true);
        // A second replace with the same content must not log again.
        replaceFromOutside(content);
        m_local->setValue("show_sparkline", false);
        QCOMPARE(fileBytes(m_cloudPath), content);
        QCOMPARE(m_posted->size(), 0);
        // EUR never came in: fiat_currency is still the registered USD.
        QCOMPARE(m_local->value("fiat_currency"), QVariant(QStringLiteral("USD")));
        QVERIFY(!m_local->contains("huge") && !m_local->contains("key0"));
        QCOMPARE(m_log->count(logLine), 1);
    }

    // Keys kept as texts take no other type from the file (a number under "About Token" or a
    // shortcut was stored and then read as nothing).
    void typedKeysTakeOnlyTheirType_data() {
        QTest::addColumn<QString>("key");
        // Keys kept as texts in the standard store; a number for any of them must be refused.
        QTest::newRow("detail window frame") << "About Token";
        QTest::newRow("toggle shortcut") << "shortcut_togglePopover";
        QTest::newRow("trade shortcut") << "shortcut_jumpTrade";
    }
    void typedKeysTakeOnlyTheirType() {
        QFETCH(QString, key);
        DefaultsStore *standard = DefaultsStore::standard();
        startMirror(QString(), standard);
        replaceFromOutside(QJsonDocument(QJsonObject{{key, 5}, {"fiat_currency", "EUR"}}).toJson());
        QTRY_COMPARE(m_posted->size(), 1);
        QCOMPARE(standard->value("fiat_currency"), QVariant(QStringLiteral("EUR")));
        QVERIFY(!standard->contains(key));
        // A store opened anew on the same file shows the number was not saved to disk either.
        QCOMPARE(DefaultsStore(standard->filePath()).storedValue(key), QVariant());

        // A text for the same key is taken in.
        replaceFromOutside(QJsonDocument(QJsonObject{{key, "text"}}).toJson());
        QTRY_COMPARE(standard->storedValue(key), QVariant(QStringLiteral("text")));
    }

    // On a full disk the file used to be replaced by an empty one, which then never parsed again.
    void fullDiskKeepsTheSyncedFile_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("full tmpfs") << int(FullDisk::Kind::Tmpfs);
        QTest::newRow("file size limit") << int(FullDisk::Kind::FileSizeLimit);
    }
    void fullDiskKeepsTheSyncedFile() {
        QFETCH(int, kind);
        FullDisk disk(FullDisk::Kind{kind});
        // Skipped where the test machine cannot offer a full disk of this kind.
        if (!disk.isReady())
            QSKIP(qPrintable(QStringLiteral("no full disk to write on: ") + disk.why()));
        // The synced file lives on the disk that will be filled, replacing the path init chose.
        m_cloudPath = QDir(disk.path()).filePath(QStringLiteral("cloud-settings.json"));
        m_cloud = std::make_unique<KeyValueFile>(m_cloudPath);
        startMirror(QString());
        m_local->setValue("favorite_coins", QStringList{"bitcoin", "solana"});
        // The last whole file before the disk fills.
        const QByteArray before = fileBytes(m_cloudPath);
        QVERIFY(fileObject(m_cloudPath));

        disk.fill();
        m_local->setValue("fiat_currency", QStringLiteral("CHF"));
        m_local->setValue("show_sparkline", true);
        disk.free();
        // Both writes while full failed, and the file is still the last whole one.
        QCOMPARE(fileBytes(m_cloudPath), before);
        const QString failure = QStringLiteral("Could not write %1: ").arg(m_cloudPath);
        // Two failed writes give one failure line.
        QCOMPARE(m_log->lines().filter(failure).size(), 1);

        // Written again, whole, at the next change.
        m_local->setValue("update_frequency", qint64(10));
        const std::optional<QJsonObject> cloud = fileObject(m_cloudPath);
        QVERIFY(cloud);
        QCOMPARE(cloud->value("fiat_currency"), QJsonValue("CHF"));
        QCOMPARE(cloud->value("show_sparkline"), QJsonValue(true));
        QCOMPARE(cloud->value("favorite_coins"), QJsonValue(QJsonArray{"bitcoin", "solana"}));
        // Only the synced file remains in the folder: no temporary file left from the failed
        // writes.
        QCOMPARE(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"cloud-settings.json"});
        // Destroyed here, while the disk they write to still exists, rather than in cleanup after
        // it is gone.
        m_posted.reset();
        m_mirror.reset();
        m_cloud.reset();
    }

    // A write killed half-way leaves its temporary file beside the synced file; the next start
    // removes it.
    void temporaryFilesOfAKilledWriteGoAtStart() {
        m_cloud.reset();
        // A name in the pattern of the writer's temporary files; creating a KeyValueFile on the
        // path must remove it.
        const QString ours = m_cloudPath + QStringLiteral(".quillmore-write-00c0ffee");
        QFile file(ours);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{}");
        file.close();
        m_cloud = std::make_unique<KeyValueFile>(m_cloudPath);
        QVERIFY(!QFile::exists(ours));
    }

    void fileAlwaysParsesWhenTheWriterIsKilled() {
        const QString path = m_dir->filePath(QStringLiteral("killed/cloud-settings.json"));
        int seenWrites = 0;
        for (int round = 0; round < 20; ++round) {
            QProcess writer;
            writer.start(QStringLiteral(CLOUD_WRITER), {path, QStringLiteral("loop")});
            QVERIFY(writer.waitForStarted());
            // Killed after a random number of its writes, mid-way through the next one or not.
            const int killAfter = int(QRandomGenerator::global()->bounded(1, 300));
            int written = 0;
            while (written < killAfter && writer.state() == QProcess::Running) {
                // Gives up if the helper reports nothing for 10 s, so a stuck helper cannot hang
                // the test.
                if (!writer.canReadLine() && !writer.waitForReadyRead(10000))
                    break;
                while (writer.canReadLine()) {
                    writer.readLine();
                    ++written;
                }
            }
            writer.kill();
            QVERIFY(writer.waitForFinished());
            seenWrites += written;

            const std::optional<QJsonObject> object = fileObject(path);
            QVERIFY2(object, qPrintable(QStringLiteral("round %1").arg(round)));
            // The helper prints each count after its write returns, so after reading 5 lines the
            // file holds counter 4 or a later one.
            QVERIFY(object->value("counter").toInt() >= written - 1);
            QCOMPARE(object->value("favorite_coins").toArray().size(), 300);
        }
        // At least one write was seen across the rounds.
        QVERIFY(seenWrites > 0);
    }
};

QTEST_GUILESS_MAIN(TestCloudMirror)
#include "tst_cloudmirror.moc"
