/*
 * Qt Test suite for TickerSettings, which stores the preferred exchange in its own defaults suite
 * named preferred_exchange. The exchange is kept as one byte-array value under the key
 * preferred_exchange-single-object. That value holds JSON with a single "object" member. The
 * kraken helper builds a fixed Exchange and suite reaches the store, which init clears before each
 * test. The tests cover an empty read, a write-then-read round trip, the shape of the stored form,
 * signals and a log line per write, and clearing that deletes the suite file. They also cover data
 * that cannot be decoded, which reads as no exchange, float volume edge cases and the shared
 * instance.
 */
#include "LogCapture.h"
#include "TestEnvironment.h"
#include "platform/DefaultsStore.h"
#include "platform/SingleObjectStore.h"
#include "settings/TickerSettings.h"

#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <limits>

namespace {

// The JSON is dereferenced without a check, so the helper relies on it parsing. Its "url" field is
// not what is read back later: the expected url in the round trip and the log line is the kraken
// entry of errorURL.
Exchange kraken() {
    return Exchange::fromJson(*JsonMap::parseObject(
        "{\"id\":\"kraken\",\"name\":\"Kraken\",\"year_established\":2011,\"country\":\"United "
        "States\","
        "\"url\":\"https://listed.example\",\"has_trading_incentive\":false,\"trust_score\":10,"
        "\"trust_score_rank\":3,\"trade_volume_24h_btc\":9876.5,"
        "\"trade_volume_24h_btc_normalized\":0.25}"));
}

DefaultsStore *suite() {
    // Each call asks for the suite by name. The round-trip tests depend on it always pointing at
    // the same file, preferred_exchange.conf.
    return DefaultsStore::suite(QStringLiteral("preferred_exchange"));
}

} // namespace

class TestTickerSettings : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { TestEnvironment::isolateUserFolders(); }
    // Clearing the suite before each test means every test starts with no stored exchange and,
    // where checked, with no suite file.
    void init() { suite()->clear(); }

    void nothingStoredReadsAsNoExchange() {
        TickerSettings settings;
        QVERIFY(!settings.preferredExchange());
    }

    void writeThenReadGivesTheSameRecord() {
        TickerSettings settings;
        const Exchange original = kraken();
        settings.setPreferredExchange(original);
        // A new TickerSettings reads the exchange back. This shows the value comes from the store
        // and not from the writer's own state.
        const std::optional<Exchange> read = TickerSettings().preferredExchange();
        QVERIFY(read);
        QCOMPARE(read->id, original.id);
        QCOMPARE(read->name, original.name);
        // url is compared with a fixed value rather than original.url. What is stored and read
        // back is the errorURL entry for the id.
        QCOMPARE(read->url, std::optional<QString>("https://www.kraken.com"));
        QCOMPARE(read->errorURL, original.errorURL);
        QCOMPARE(read->year_established, original.year_established);
        QCOMPARE(read->has_trading_incentive, original.has_trading_incentive);
        QCOMPARE(read->trade_volume_24h_btc, original.trade_volume_24h_btc);
        QCOMPARE(read->trade_volume_24h_btc_normalized, original.trade_volume_24h_btc_normalized);
        // Equal hashes confirm that every field taking part in hashing survived the round trip,
        // not only the ones compared above.
        QCOMPARE(qHash(*read), qHash(original));
    }

    void storedFormIsTheSingleObjectJson() {
        TickerSettings settings;
        settings.setPreferredExchange(kraken());
        QCOMPARE(QFileInfo(suite()->filePath()).fileName(),
                 QStringLiteral("preferred_exchange.conf"));
        // Read back from the file, not from memory.
        DefaultsStore fromDisk(suite()->filePath());
        const QVariant stored =
            fromDisk.storedValue(QStringLiteral("preferred_exchange-single-object"));
        // The value must be stored as bytes. The "text instead of data" row below shows that the
        // same JSON stored as a string is not accepted.
        QCOMPARE(stored.typeId(), int(QMetaType::QByteArray));
        const QJsonDocument document = QJsonDocument::fromJson(stored.toByteArray());
        // The document has exactly one top-level key, "object", and the exchange fields sit inside
        // it.
        QCOMPARE(document.object().keys(), QStringList{"object"});
        const QJsonObject object = document.object().value("object").toObject();
        QCOMPARE(object.value("id").toString(), QStringLiteral("kraken"));
        // errorURL is stored as a nested JSON object, the id-to-URL map shown in the log line, not
        // as a string.
        QVERIFY(object.value("errorURL").isObject());
    }

    void everyWriteSignalsAndLogs() {
        TickerSettings settings;
        QSignalSpy changes(&settings, &TickerSettings::objectWillChange);
        LogCapture log;
        settings.setPreferredExchange(kraken());
        settings.setPreferredExchange(kraken());
        // A signal is emitted and a line logged on every write, even when the same exchange is
        // written twice.
        QCOMPARE(changes.size(), 2);
        QCOMPARE(log.lines().size(), 2);
        // The log line is the exchange's full description. Absent fields print as nil, present
        // ones as Optional(...), and errorURL prints as a bracketed map with its entries ordered
        // by key.
        const QString expected = QStringLiteral(
            "Exchange(errorURL: [\"gemini\": \"https://www.gemini.com\", \"kraken\": "
            "\"https://www.kraken.com\"], id: Optional(\"kraken\"), name: Optional(\"Kraken\"), "
            "year_established: Optional(2011), country: Optional(\"United States\"), "
            "description: nil, url: Optional(\"https://www.kraken.com\"), image: nil, "
            "has_trading_incentive: Optional(false), trust_score: Optional(10), "
            "trust_score_rank: Optional(3), trade_volume_24h_btc: Optional(9876.5), "
            "trade_volume_24h_btc_normalized: Optional(0.25))");
        QCOMPARE(log.lines().first(), expected);
        QVERIFY(settings.preferredExchange());
    }

    void clearingRemovesTheSuite() {
        TickerSettings settings;
        settings.setPreferredExchange(kraken());
        QVERIFY(QFile::exists(suite()->filePath()));
        QSignalSpy changes(&settings, &TickerSettings::objectWillChange);
        // Writing nullopt deletes the whole suite file rather than leaving an empty entry, and it
        // still emits one signal.
        settings.setPreferredExchange(std::nullopt);
        QCOMPARE(changes.size(), 1);
        QVERIFY(!QFile::exists(suite()->filePath()));
        QVERIFY(!settings.preferredExchange());
    }

    void clearingWhenNothingIsStoredStillSignals() {
        TickerSettings settings;
        QSignalSpy changes(&settings, &TickerSettings::objectWillChange);
        // Clearing an empty suite still signals once, and it must not create the file.
        settings.setPreferredExchange(std::nullopt);
        QCOMPARE(changes.size(), 1);
        QVERIFY(!QFile::exists(suite()->filePath()));
    }

    void undecodableDataReadsAsNoExchange_data() {
        // Each row breaks decoding in a different way: bad JSON, bytes that are not valid text, a
        // missing "object" member, a missing errorURL, a member of the wrong type, an array in
        // place of the object, and a string in place of bytes.
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("not JSON") << QVariant(QByteArray("{oops"));
        QTest::newRow("not UTF-8") << QVariant(QByteArray("\xff\xfe{}"));
        QTest::newRow("no object member") << QVariant(QByteArray("{\"value\":{\"errorURL\":{}}}"));
        QTest::newRow("object without errorURL")
            << QVariant(QByteArray("{\"object\":{\"id\":\"kraken\",\"url\":\"https://k\"}}"));
        QTest::newRow("member of the wrong type")
            << QVariant(QByteArray("{\"object\":{\"errorURL\":{},\"name\":7}}"));
        QTest::newRow("object is a list") << QVariant(QByteArray("{\"object\":[]}"));
        QTest::newRow("text instead of data")
            << QVariant(QStringLiteral("{\"object\":{\"errorURL\":{}}}"));
    }
    void undecodableDataReadsAsNoExchange() {
        QFETCH(QVariant, stored);
        suite()->setValue(QStringLiteral("preferred_exchange-single-object"), stored);
        TickerSettings settings;
        // A read that fails to decode gives no exchange and does not throw or crash.
        QVERIFY(!settings.preferredExchange());
        // The data stays until the next write.
        QVERIFY(suite()->contains(QStringLiteral("preferred_exchange-single-object")));
    }

    // Every finite volume the mapper can give is stored and read back as it was; before, the
    // largest float was written in a form the reader refused, and storing it aborted.
    void everyFiniteVolumeRoundTrips_data() {
        QTest::addColumn<QByteArray>("volume");
        // The expected float is paired with the text being parsed. Each row checks parsing as well
        // as the later round trip.
        QTest::addColumn<float>("expected");
        const float largest = std::numeric_limits<float>::max();
        QTest::newRow("largest") << QByteArray("3.4028234e38") << largest;
        QTest::newRow("negative largest") << QByteArray("-3.4028234e38") << -largest;
        // This text is slightly above the largest float, but the test expects it to parse to the
        // largest float rather than to infinity.
        QTest::newRow("rounds to the largest") << QByteArray("3.40282356e38") << largest;
        QTest::newRow("smallest subnormal")
            << QByteArray("1.4e-45") << std::numeric_limits<float>::denorm_min();
        // Negative zero is included as its own case in the round trip.
        QTest::newRow("negative zero") << QByteArray("-0.0") << -0.0f;
        QTest::newRow("tenth") << QByteArray("0.1") << 0.1f;
    }
    void everyFiniteVolumeRoundTrips() {
        QFETCH(QByteArray, volume);
        QFETCH(float, expected);
        // Both volume fields are filled from the same text, so one row covers both stored fields.
        const Exchange original = Exchange::fromJson(
            *JsonMap::parseObject("{\"id\":\"edge\",\"trade_volume_24h_btc\":" + volume +
                                  ",\"trade_volume_24h_btc_normalized\":" + volume + "}"));
        QCOMPARE(original.trade_volume_24h_btc, std::optional<float>(expected));
        TickerSettings().setPreferredExchange(original);
        // A fresh store on the file: what a later start reads.
        DefaultsStore fromDisk(suite()->filePath());
        const QByteArray stored =
            fromDisk.storedValue(QStringLiteral("preferred_exchange-single-object")).toByteArray();
        const std::optional<Exchange> read =
            Exchange::fromStoredJson(QJsonDocument::fromJson(stored).object().value("object"));
        QVERIFY(read);
        QCOMPARE(read->trade_volume_24h_btc, std::optional<float>(expected));
        QCOMPARE(read->trade_volume_24h_btc_normalized, std::optional<float>(expected));
    }

    // shared returns the same instance on every call.
    void sharedInstanceIsOne() { QCOMPARE(TickerSettings::shared(), TickerSettings::shared()); }
};

QTEST_GUILESS_MAIN(TestTickerSettings)
#include "tst_tickersettings.moc"
