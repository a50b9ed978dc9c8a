/*
 * Checks how Exchange records are built from the service's JSON with fromJson and from the stored
 * form with fromStoredJson, and how they compare, hash, encode and open. fromJson is lenient: a
 * mistyped member is left absent, shown texts lose control and bidi characters, and errorURL is
 * filled with address overrides that replace url for some ids. fromStoredJson is strict: it needs
 * errorURL, rejects the whole record on any mistyped member, and takes the table and url as
 * stored. toJson's output feeds fromStoredJson, so several tests round-trip through both. open()
 * hands only http and https addresses to a UrlOpener, either one passed in or the process-wide
 * one.
 */
#include "RecordingUrlOpener.h"
#include "market/Exchange.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <cmath>

namespace {

Exchange mapped(const QByteArray &json) {
    // The text must parse to a JSON object, because parseObject's result is dereferenced with no
    // check.
    return Exchange::fromJson(*JsonMap::parseObject(json));
}

// Every field is set to a value that is not its default, so a test that changes or drops any one
// field can see the change.
Exchange fullRecord() {
    return mapped(
        "{\"id\":\"binance\",\"name\":\"Binance\",\"year_established\":2017,"
        "\"country\":\"Cayman "
        "Islands\",\"description\":\"Big\",\"url\":\"https://www.binance.com/\","
        "\"image\":\"https://img/binance.png\",\"has_trading_incentive\":false,\"trust_score\":10,"
        "\"trust_score_rank\":1,\"trade_volume_24h_btc\":123456.789,"
        "\"trade_volume_24h_btc_normalized\":0.1}");
}

// operator== compares ids only, so a round trip has to be checked field by field.
void compareAllFields(const Exchange &a, const Exchange &b) {
    QCOMPARE(a.errorURL, b.errorURL);
    QCOMPARE(a.id, b.id);
    QCOMPARE(a.name, b.name);
    QCOMPARE(a.year_established, b.year_established);
    QCOMPARE(a.country, b.country);
    QCOMPARE(a.description, b.description);
    QCOMPARE(a.url, b.url);
    QCOMPARE(a.image, b.image);
    QCOMPARE(a.has_trading_incentive, b.has_trading_incentive);
    QCOMPARE(a.trust_score, b.trust_score);
    QCOMPARE(a.trust_score_rank, b.trust_score_rank);
    QCOMPARE(a.trade_volume_24h_btc, b.trade_volume_24h_btc);
    QCOMPARE(a.trade_volume_24h_btc_normalized, b.trade_volume_24h_btc_normalized);
}

} // namespace

class TestExchange : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // kraken and gemini get fixed addresses whatever url the entry lists, other ids keep the
    // listed one, and the id match is case-sensitive, so "Kraken" keeps the listed address.
    void overrideReplacesTheListedAddress_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("expectedUrl");
        QTest::newRow("kraken") << "kraken"
                                << "https://www.kraken.com";
        QTest::newRow("gemini") << "gemini"
                                << "https://www.gemini.com";
        QTest::newRow("binance keeps its own") << "binance"
                                               << "https://listed.example/";
        QTest::newRow("case matters") << "Kraken"
                                      << "https://listed.example/";
    }
    void overrideReplacesTheListedAddress() {
        QFETCH(QString, id);
        QFETCH(QString, expectedUrl);
        const QJsonObject entry{{"id", id}, {"url", "https://listed.example/"}};
        const Exchange exchange = Exchange::fromJson(JsonMap(entry));
        QCOMPARE(exchange.url, std::optional<QString>(expectedUrl));
        // The test expects the table to hold the same two entries for every id, not just for the
        // ids that are overridden.
        QCOMPARE(exchange.errorURL.size(), 2);
    }

    // With no id and no url, both stay absent; with id "kraken" and no url, the override still
    // supplies the address.
    void entryWithoutIdOrUrl() {
        const Exchange exchange = mapped("{\"name\":\"Nameless\"}");
        QVERIFY(!exchange.id);
        QVERIFY(!exchange.url);
        const Exchange kraken = mapped("{\"id\":\"kraken\"}");
        QCOMPARE(kraken.url, std::optional<QString>("https://www.kraken.com"));
    }

    // Each member of the wrong type is dropped on its own, not the record: 1998.7 is truncated to
    // 1998, the text "9", the number 1 as a boolean and the number 5 as a country all come out
    // absent, and the double 0.1 narrows to 0.1f.
    void mapsMembersByTheirRules() {
        const Exchange e = mapped(
            "{\"year_established\":1998.7,\"trust_score\":\"9\","
            "\"trust_score_rank\":null,\"has_trading_incentive\":1,\"trade_volume_24h_btc\":0.1,"
            "\"country\":5}");
        QCOMPARE(e.year_established, std::optional<qint64>(1998));
        QVERIFY(!e.trust_score);
        QVERIFY(!e.trust_score_rank);
        QVERIFY(!e.has_trading_incentive);
        QCOMPARE(e.trade_volume_24h_btc, std::optional<float>(0.1f));
        QVERIFY(!e.country);
    }

    // Shown in the settings as read: controls and bidi formatting characters go, a description
    // keeps its line breaks; the stored form reads the same.
    void shownTextsDropControlsAndBidiFormatting() {
        // NUL, U+202E and U+2069 are removed from every shown text, and the newline survives only
        // in the description, so name and country read "evil" and description reads "evil\n".
        const QString dirty = QStringLiteral("e") + QChar(0) + QStringLiteral("v\u202eil\n\u2069");
        const QJsonObject json{{"id", "x"},
                               {"name", dirty},
                               {"country", dirty},
                               {"description", dirty},
                               {"url", "https://x/"}};
        const Exchange e = Exchange::fromJson(JsonMap(json));
        QCOMPARE(e.name, std::optional<QString>("evil"));
        QCOMPARE(e.country, std::optional<QString>("evil"));
        QCOMPARE(e.description, std::optional<QString>("evil\n"));
        // The dirty texts are put back into the stored form to show that fromStoredJson cleans
        // them the same way instead of trusting what was written.
        QJsonObject storedJson = e.toJson();
        storedJson.insert("name", dirty);
        storedJson.insert("description", dirty);
        const std::optional<Exchange> stored = Exchange::fromStoredJson(storedJson);
        QVERIFY(stored);
        QCOMPARE(stored->name, std::optional<QString>("evil"));
        QCOMPARE(stored->description, std::optional<QString>("evil\n"));
    }

    void equalityByIdOnly_data() {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same id, other names")
            << QByteArray("{\"id\":\"x\",\"name\":\"A\"}")
            << QByteArray("{\"id\":\"x\",\"name\":\"B\"}") << true;
        QTest::newRow("other ids, same names")
            << QByteArray("{\"id\":\"x\",\"name\":\"A\"}")
            << QByteArray("{\"id\":\"y\",\"name\":\"A\"}") << false;
        QTest::newRow("both without id")
            << QByteArray("{\"name\":\"A\"}") << QByteArray("{\"name\":\"B\"}") << true;
        QTest::newRow("one without id")
            << QByteArray("{\"id\":\"x\"}") << QByteArray("{\"name\":\"x\"}") << false;
    }
    // Two records that both lack an id compare equal, while an id against no id does not.
    void equalityByIdOnly() {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        QCOMPARE(mapped(a) == mapped(b), equal);
    }

    // Changing only the name keeps a == b, because equality looks at the id, yet the hash changes:
    // the hash covers the errorURL table, the names and whether an optional such as the volume is
    // present.
    void hashCoversEveryField() {
        const Exchange a = fullRecord();
        Exchange b = fullRecord();
        QCOMPARE(qHash(a, 7), qHash(b, 7));
        b.name = QStringLiteral("Other");
        QVERIFY(a == b);
        QVERIFY(qHash(a, 7) != qHash(b, 7));
        b = fullRecord();
        b.errorURL.insert(QStringLiteral("binance"), QStringLiteral("https://b"));
        QVERIFY(qHash(a, 7) != qHash(b, 7));
        b = fullRecord();
        b.trade_volume_24h_btc.reset();
        QVERIFY(qHash(a, 7) != qHash(b, 7));
    }

    // The table's insertion order does not change the hash, and 0.0f and -0.0f hash as one value.
    void hashTakesTheTableInAnyOrderAndZeroAsOne() {
        Exchange a;
        Exchange b;
        a.errorURL = {{"p", "1"}, {"q", "2"}};
        b.errorURL.clear();
        b.errorURL.insert("q", "2");
        b.errorURL.insert("p", "1");
        a.trade_volume_24h_btc = 0.0f;
        b.trade_volume_24h_btc = -0.0f;
        QCOMPARE(qHash(a, 3), qHash(b, 3));
        // Swapping keys and values is another table.
        b.errorURL = {{"1", "p"}, {"2", "q"}};
        // Swapping keys and values changes the hash, so each key is hashed together with its own
        // value.
        QVERIFY(qHash(a, 3) != qHash(b, 3));
    }

    void encodingWritesTableAndPresentFieldsOnly() {
        const QJsonObject json = mapped("{\"id\":\"x\",\"name\":\"X\"}").toJson();
        // Absent optionals are left out of the JSON, but errorURL is always written; keys() comes
        // back in sorted order, which fixes this expected list.
        QCOMPARE(json.keys(), (QStringList{"errorURL", "id", "name"}));
        // The kraken override is in the table even for id "x", since fromJson fills the table
        // whatever the id is.
        QCOMPARE(json.value("errorURL").toObject().value("kraken").toString(),
                 QStringLiteral("https://www.kraken.com"));
    }

    void encodingRoundTripsEveryField() {
        const Exchange original = fullRecord();
        const QJsonObject json = original.toJson();
        QCOMPARE(json.value("trade_volume_24h_btc_normalized").toDouble(), 0.1);
        // A false boolean is written out rather than left out, so false and absent stay distinct
        // after a round trip.
        QCOMPARE(json.value("has_trading_incentive"), QJsonValue(false));
        const std::optional<Exchange> decoded = Exchange::fromStoredJson(json);
        QVERIFY(decoded);
        compareAllFields(*decoded, original);
        QCOMPARE(qHash(*decoded), qHash(original));
    }

    // 1e39 is beyond float's range, so it narrows to infinity; JSON cannot hold infinity, so
    // toJson leaves the member out and the stored form still decodes.
    void volumeBeyondFloatRangeIsLeftOutWhenStored() {
        const Exchange e = mapped("{\"id\":\"x\",\"trade_volume_24h_btc\":1e39}");
        QVERIFY(std::isinf(*e.trade_volume_24h_btc));
        const QJsonObject json = e.toJson();
        QVERIFY(!json.contains("trade_volume_24h_btc"));
        QVERIFY(Exchange::fromStoredJson(json));
    }

    // Unlike fromJson, the stored decoder fails the whole record on a missing or malformed
    // errorURL, or on any member of the wrong type, including a fraction where an integer belongs;
    // a null member counts as absent.
    void decoding_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("no errorURL")
            << QByteArray("{\"id\":\"kraken\",\"url\":\"https://k\"}") << false;
        QTest::newRow("errorURL not an object") << QByteArray("{\"errorURL\":[]}") << false;
        QTest::newRow("errorURL value not text") << QByteArray("{\"errorURL\":{\"a\":1}}") << false;
        QTest::newRow("text where a number belongs")
            << QByteArray("{\"errorURL\":{},\"trust_score\":\"9\"}") << false;
        QTest::newRow("fraction where an integer belongs")
            << QByteArray("{\"errorURL\":{},\"year_established\":1998.7}") << false;
        QTest::newRow("number where a text belongs")
            << QByteArray("{\"errorURL\":{},\"name\":5}") << false;
        QTest::newRow("number where a boolean belongs")
            << QByteArray("{\"errorURL\":{},\"has_trading_incentive\":1}") << false;
        QTest::newRow("null members are absent")
            << QByteArray("{\"errorURL\":{},\"id\":null,\"trust_score\":null}") << true;
        QTest::newRow("only errorURL") << QByteArray("{\"errorURL\":{}}") << true;
    }
    void decoding() {
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        const QJsonValue value = QJsonDocument::fromJson(json).object();
        QCOMPARE(Exchange::fromStoredJson(value).has_value(), decodes);
    }

    // The stored empty table stays empty and the stored url is kept, so the kraken override is
    // applied only by fromJson.
    void decodingTakesTheStoredTableAndUrlAsTheyAre() {
        const std::optional<Exchange> e = Exchange::fromStoredJson(
            QJsonDocument::fromJson(
                "{\"errorURL\":{},\"id\":\"kraken\",\"url\":\"https://stored\"}")
                .object());
        QVERIFY(e);
        QVERIFY(e->errorURL.isEmpty());
        QCOMPARE(e->url, std::optional<QString>("https://stored"));
    }

    // Each array element goes through fromJson's rules, so the second entry gets the kraken
    // address; text that is not JSON, or JSON that is not an array, gives no list at all.
    void listMapsEveryEntry() {
        const auto list = Exchange::listFromJson("[{\"id\":\"a\"},{\"id\":\"kraken\"}]");
        QVERIFY(list);
        QCOMPARE(list->size(), 2);
        QCOMPARE(list->at(1).url, std::optional<QString>("https://www.kraken.com"));
        QVERIFY(!Exchange::listFromJson("not json"));
        QVERIFY(!Exchange::listFromJson("42"));
    }

    // Only absolute http and https addresses reach the opener; an absent, empty, relative, file or
    // javascript address opens nothing.
    void openHandsWebAddressesToTheOpener_data() {
        QTest::addColumn<std::optional<QString>>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << std::optional<QString>("https://www.kraken.com") << true;
        QTest::newRow("http with path") << std::optional<QString>("http://x.example/a?b=c") << true;
        QTest::newRow("absent") << std::optional<QString>() << false;
        QTest::newRow("empty") << std::optional<QString>("") << false;
        QTest::newRow("not an address") << std::optional<QString>("not a url at all") << false;
        QTest::newRow("relative") << std::optional<QString>("/path") << false;
        QTest::newRow("file") << std::optional<QString>("file:///etc/passwd") << false;
        QTest::newRow("script") << std::optional<QString>("javascript:alert(1)") << false;
    }
    void openHandsWebAddressesToTheOpener() {
        QFETCH(std::optional<QString>, url);
        QFETCH(bool, opens);
        RecordingUrlOpener opener;
        Exchange exchange;
        exchange.url = url;
        exchange.open(&opener);
        QCOMPARE(opener.opened.size(), opens ? 1 : 0);
        if (opens)
            QCOMPARE(opener.opened.first(), QUrl(*url));
    }

    // open() with no argument uses the opener installed with setShared, which returns the one it
    // replaced.
    void openUsesTheProcessWideOpener() {
        RecordingUrlOpener opener;
        UrlOpener *previous = UrlOpener::setShared(&opener);
        Exchange exchange;
        exchange.url = QStringLiteral("https://www.gemini.com");
        exchange.open();
        // The previous opener is restored before the comparison, so a failing QCOMPARE cannot
        // return early and leave the process-wide pointer on this stack object.
        UrlOpener::setShared(previous);
        QCOMPARE(opener.opened, QList<QUrl>{QUrl("https://www.gemini.com")});
    }
};

QTEST_GUILESS_MAIN(TestExchange)
#include "tst_exchange.moc"
