/*
 * Unit tests for the two record kinds the data center reads: catalogue entries (search list items)
 * and coin details. Each test builds records from JSON text or objects and checks how fields map,
 * which texts are cleaned, how entries compare and hash, and how entries share stored text.
 * Further tests check that reading the catalogue answer piece by piece through the slicer gives
 * the same entries as reading the whole document, and that the search index weighs symbol and
 * name. The detail tests cover stripping tags from the description, mapping nested members, and
 * choosing a trade link with its referral query.
 */
#include "market/CoinDetail.h"
#include "market/CoinSearchModel.h"
#include "market/ReferralCodes.h"
#include "market/SearchWrapper.h"
#include "platform/JsonSlices.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

// Registered so a QTest data column can carry an optional score; the search-index test uses it to
// mark rows that expect no result.
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// The result of parseObject is dereferenced unchecked, so every text passed here must parse as one
// JSON object.
CoinSearchModelPtr entry(const QByteArray &json) {
    return CoinSearchModel::fromJson(*JsonMap::parseObject(json));
}

// Same rule as for entry: the text must be an object, and the mapping is the one used for a
// coin-detail answer.
CoinDetail detail(const QByteArray &json) {
    return CoinDetail::fromJson(*JsonMap::parseObject(json));
}

} // namespace

// Registered before the image-address data columns, which carry possibly absent texts.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestCatalogRecords : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rank 1.9 is a fraction and maps to 1, so it is cut toward zero, not rounded. "large" is
    // a number rather than text and so maps to absent. "api_symbol" is not read.
    void catalogueEntryMapping() {
        const CoinSearchModelPtr e =
            entry("{\"id\":\"bitcoin\",\"symbol\":\"BTC\",\"name\":\"Bitcoin\","
                  "\"market_cap_rank\":1.9,\"thumb\":\"https://"
                  "t\",\"large\":7,\"api_symbol\":\"bitcoin\"}");
        // Each accessor gives an optional, so the comparisons also check presence, not only the
        // text.
        QCOMPARE(e->id(), std::optional<QString>("bitcoin"));
        QCOMPARE(e->symbol(), std::optional<QString>("BTC"));
        QCOMPARE(e->name(), std::optional<QString>("Bitcoin"));
        QCOMPARE(e->market_cap_rank(), std::optional<qint64>(1));
        QCOMPARE(e->thumb(), std::optional<QString>("https://t"));
        QVERIFY(!e->large());
    }

    // Texts a service sends are shown as read: a NUL cut a label short, a bidi override made
    // "evil" read as "live". Both kinds of record drop them, and every other control; only a
    // description keeps its line breaks. Ids are not shown and stay as they are.
    void shownTextsDropControlsAndBidiFormatting() {
        // The tail holds a right-to-left override, a pop, an isolate, a mark, CR LF, a tab, DEL
        // and the C1 next-line control. Only "e", "v", "i" and "l" survive in shown texts.
        const QString dirty = QStringLiteral("e") + QChar(0) +
                              QStringLiteral("v\u202eil\u202c\u2066\u200e\r\n\t\u007f\u0085");
        const QJsonObject catalogue{{"id", dirty}, {"symbol", dirty}, {"name", dirty}};
        const CoinSearchModelPtr e = CoinSearchModel::fromJson(JsonMap(catalogue));
        QCOMPARE(e->symbol(), std::optional<QString>("evil"));
        QCOMPARE(e->name(), std::optional<QString>("evil"));
        // The id is compared with the whole dirty text, NUL included, because ids are kept
        // unchanged.
        QCOMPARE(e->id(), std::optional<QString>(dirty));
        // The stored-JSON path cleans symbol and name the same way the answer path does.
        const std::optional<CoinSearchModelPtr> stored = CoinSearchModel::fromStoredJson(
            QJsonObject{{"id", "x"}, {"symbol", dirty}, {"name", dirty}});
        QVERIFY(stored);
        QCOMPARE((*stored)->symbol(), std::optional<QString>("evil"));
        QCOMPARE((*stored)->name(), std::optional<QString>("evil"));

        // The description holds the dirty text followed by a tag. Tags are removed after controls,
        // so "<b>more</b>" leaves "more".
        const QJsonObject record{{"id", dirty},
                                 {"symbol", dirty},
                                 {"name", dirty},
                                 {"hashing_algorithm", dirty},
                                 {"genesis_date", dirty},
                                 {"categories", QJsonArray{dirty, "Layer 1"}},
                                 {"description", QJsonObject{{"en", dirty + "<b>more</b>"}}}};
        const CoinDetail d = CoinDetail::fromJson(JsonMap(record));
        QCOMPARE(d.id, std::optional<QString>(dirty));
        QCOMPARE(d.symbol, std::optional<QString>("evil"));
        QCOMPARE(d.name, std::optional<QString>("evil"));
        QCOMPARE(d.hashing_algorithm, std::optional<QString>("evil"));
        QCOMPARE(d.genesis_date, std::optional<QString>("evil"));
        QCOMPARE(d.categories, std::optional<QStringList>({"evil", "Layer 1"}));
        // CR, LF and tab survive in the description. The C1 next-line control (U+0085) is dropped
        // even though it is a line break.
        QCOMPARE(d.description_without_htmltags, std::optional<QString>("evil\r\n\tmore"));
    }

    // Rows for the rule that entries compare by id alone.
    void catalogueEntryEqualityById_data() {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("same id, other names")
            << QByteArray("{\"id\":\"x\",\"name\":\"A\",\"symbol\":\"a\"}")
            << QByteArray("{\"id\":\"x\",\"name\":\"B\",\"symbol\":\"b\"}") << true;
        QTest::newRow("other ids, same name and symbol")
            << QByteArray("{\"id\":\"x\",\"name\":\"A\",\"symbol\":\"a\"}")
            << QByteArray("{\"id\":\"y\",\"name\":\"A\",\"symbol\":\"a\"}") << false;
        // Two entries with no id at all count as equal.
        QTest::newRow("both without id")
            << QByteArray("{\"name\":\"A\"}") << QByteArray("{\"name\":\"B\"}") << true;
    }
    void catalogueEntryEqualityById() {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(bool, equal);
        QCOMPARE(*entry(a) == *entry(b), equal);
    }

    // The hash takes name and symbol and leaves out the id and image fields.
    void catalogueEntryHashCoversNameAndSymbol() {
        const CoinSearchModelPtr a = entry("{\"id\":\"x\",\"name\":\"A\",\"symbol\":\"a\"}");
        const CoinSearchModelPtr sameNames =
            entry("{\"id\":\"y\",\"name\":\"A\",\"symbol\":\"a\",\"large\":\"l\"}");
        const CoinSearchModelPtr otherName =
            entry("{\"id\":\"x\",\"name\":\"B\",\"symbol\":\"a\"}");
        // The ids differ and one entry has a large image, yet the hashes match.
        QCOMPARE(qHash(*a, 5), qHash(*sameNames, 5));
        // Same id, so equal, but the other name changes the hash.
        QVERIFY(*a == *otherName);
        QVERIFY(qHash(*a, 5) != qHash(*otherName, 5));
        // Name and symbol are not interchangeable, nor is an absent name an empty one.
        QVERIFY(qHash(*entry("{\"name\":\"a\",\"symbol\":\"b\"}"), 5) !=
                qHash(*entry("{\"name\":\"b\",\"symbol\":\"a\"}"), 5));
        // An absent name must hash apart from an empty one; otherwise the two records here would
        // collide.
        QVERIFY(qHash(*entry("{\"symbol\":\"a\"}"), 5) !=
                qHash(*entry("{\"name\":\"\",\"symbol\":\"a\"}"), 5));
    }

    // The search looks at the symbol, then the name, weight 0.5 each: a perfect symbol scores 0
    // (a weight of 1 would give 0.001), and one property at offset 1 averages with a perfect one.
    void searchIndexHoldsSymbolThenNameAtHalfWeight_data() {
        // The expected score is left empty for a row that must give no result.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<std::optional<double>>("expected");
        QTest::newRow("symbol equal")
            << QByteArray(R"({"symbol":"BTC","name":"Bitcoin"})") << std::optional<double>(0.0);
        // "btc" sits at offset 1 in "wbtc" and matches "btc" exactly. The average of the two
        // halves, 0.005·0.5 + 0·0.5, gives 0.0025.
        QTest::newRow("symbol at 1, name equal")
            << QByteArray(R"({"symbol":"wbtc","name":"btc"})") << std::optional<double>(0.0025);
        QTest::newRow("name at 1 only")
            << QByteArray(R"({"symbol":"x","name":"xbtc"})") << std::optional<double>(0.005);
        // Without a symbol or name, nothing is indexed, so no result can come back.
        QTest::newRow("no texts") << QByteArray(R"({"id":"x"})") << std::optional<double>();
    }
    void searchIndexHoldsSymbolThenNameAtHalfWeight() {
        QFETCH(QByteArray, json);
        QFETCH(std::optional<double>, expected);
        FuzzyMatcher::Options options;
        // A threshold of 0.03 admits every expected score above, the largest being 0.005.
        options.threshold = 0.03;
        const FuzzyMatcher matcher(options);
        // An index over a single entry, so a result, if any, is that entry's.
        const FuzzyMatcher::Index index = CoinSearchModel::searchIndex(matcher, {entry(json)});
        const QList<FuzzyResult> results = matcher.search(u"btc", index);
        QCOMPARE(results.size(), expected ? 1 : 0);
        // The score is checked to within 1e-12 because it is a floating-point mean. On failure the
        // actual score is printed.
        if (expected)
            QVERIFY2(qAbs(results.first().score - *expected) < 1e-12,
                     qPrintable(QString::number(results.first().score)));
    }

    // The entries of one catalogue answer share one block of texts; each keeps it alive, and a
    // copy owns its own texts.
    void catalogueEntriesOutliveTheirList() {
        // The three entries are a full one, one with an empty name and an image only, and an empty
        // object.
        const std::optional<QList<JsonMap>> entries = JsonMap::parseList(
            "[{\"id\":\"bitcoin\",\"symbol\":\"btc\",\"name\":\"Bitcoin\","
            "\"thumb\":\"https://t/1.png\",\"market_cap_rank\":1},"
            "{\"id\":\"ether\",\"name\":\"\",\"large\":\"https://l/2.png\"},{}]");
        QVERIFY(entries);
        // The empty object is still mapped to an entry, which is why the size is 3.
        QList<CoinSearchModelPtr> list = CoinSearchModel::catalogueFromJson(*entries);
        QCOMPARE(list.size(), 3);
        const CoinSearchModelPtr second = list.at(1);
        const CoinSearchModel copy = *list.at(0);
        // Clearing drops the list's pointers. The entries read next must stay valid through their
        // own hold on the shared text block.
        list.clear();
        QCOMPARE(second->id(), std::optional<QString>("ether"));
        // An empty name stays present and distinct from an absent one, as for the symbol below.
        QCOMPARE(second->name(), std::optional<QString>(""));
        QVERIFY(!second->symbol());
        QVERIFY(!second->thumb());
        QCOMPARE(second->large(), std::optional<QString>("https://l/2.png"));
        QVERIFY(!second->market_cap_rank());
        QCOMPARE(copy.id(), std::optional<QString>("bitcoin"));
        QCOMPARE(copy.symbol(), std::optional<QString>("btc"));
        QCOMPARE(copy.thumb(), std::optional<QString>("https://t/1.png"));
        QCOMPARE(copy.market_cap_rank(), std::optional<qint64>(1));
        // Only present members are written. QJsonObject orders keys, hence the alphabetical text.
        QCOMPARE(QString::fromUtf8(QJsonDocument(copy.toJson()).toJson(QJsonDocument::Compact)),
                 QStringLiteral("{\"id\":\"bitcoin\",\"market_cap_rank\":1,\"name\":"
                                "\"Bitcoin\",\"symbol\":\"btc\",\"thumb\":\"https://t/1.png\"}"));
    }

    // The image addresses read back exactly as given, however much of them the entries share
    // (kept as what differs from the thumbnail, and from the catalogue's first thumbnail).
    void imageAddressesReadBack_data() {
        QTest::addColumn<std::optional<QString>>("thumb");
        QTest::addColumn<std::optional<QString>>("large");
        // Wraps a UTF-8 literal as a present optional text.
        const auto text = [](const char *t) {
            return std::optional<QString>(QString::fromUtf8(t));
        };
        const std::optional<QString> none;
        QTest::newRow("one segment apart")
            << text("https://assets.example.com/coins/images/17/thumb/ka-17.png")
            << text("https://assets.example.com/coins/images/17/large/ka-17.png");
        QTest::newRow("other service")
            << text("https://t.example/1.png") << text("http://other.example/big/1.jpeg");
        QTest::newRow("equal") << text("https://x/a.png") << text("https://x/a.png");
        // Rows where one address contains the other, or repeats letters, test the stored
        // difference where no single segment differs.
        QTest::newRow("large inside thumb")
            << text("https://x/abcabc.png") << text("https://x/abc");
        QTest::newRow("thumb inside large") << text("https://x/a") << text("https://x/a/a/a");
        QTest::newRow("repeated letters") << text("aaaa") << text("aaaaaa");
        // The two addresses differ in two-byte and three-byte characters, so a split inside a
        // character would show up.
        QTest::newRow("multi-byte differences")
            << text("https://x/\xc3\xa9t\xc3\xa9/\xe2\x82\xac.png")
            << text("https://x/\xc3\xa8t\xc3\xa9/\xe2\x82\xa4.png");
        QTest::newRow("empty thumb") << text("") << text("https://x/a.png");
        QTest::newRow("empty large") << text("https://x/a.png") << text("");
        QTest::newRow("no thumb") << none << text("https://x/a.png");
        QTest::newRow("no large") << text("https://x/a.png") << none;
        QTest::newRow("neither") << none << none;
    }

    // Each pair is read back twice: from a lone record built from fields, and from the second
    // entry of a catalogue, and then from a copy of that entry.
    void imageAddressesReadBack() {
        QFETCH(std::optional<QString>, thumb);
        QFETCH(std::optional<QString>, large);
        CoinSearchModel::Fields fields;
        fields.id = QStringLiteral("coin");
        fields.thumb = thumb;
        fields.large = large;
        const CoinSearchModel owned(fields);
        QCOMPARE(owned.thumb(), thumb);
        QCOMPARE(owned.large(), large);

        // In a catalogue, after a first entry whose thumbnail shares a start with this one's.
        QJsonObject first{{"id", "first"},
                          {"thumb", "https://assets.example.com/coins/images/1/thumb/first.png"}};
        // The id is set and the image members are added only when present, so an absent row really
        // lacks the member.
        QJsonObject entry{{"id", "coin"}};
        if (thumb)
            entry.insert("thumb", *thumb);
        if (large)
            entry.insert("large", *large);
        const QList<CoinSearchModelPtr> list =
            CoinSearchModel::catalogueFromJson({JsonMap(first), JsonMap(entry)});
        // The first entry's thumbnail comes back whole, although later entries store text relative
        // to it.
        QCOMPARE(list.at(0)->thumb(), first.value("thumb").toString());
        QCOMPARE(list.at(1)->thumb(), thumb);
        QCOMPARE(list.at(1)->large(), large);
        QCOMPARE(list.at(1)->id(), std::optional<QString>("coin"));
        const CoinSearchModel copy = *list.at(1);
        QCOMPARE(copy.thumb(), thumb);
        QCOMPARE(copy.large(), large);
    }

    // Of two addresses one segment apart, only that segment is kept beside the thumbnail.
    void imageAddressesShareTheirText() {
        CoinSearchModel::Fields fields;
        fields.thumb = QStringLiteral("https://assets.example.com/coins/images/17/thumb/ka-17.png");
        fields.large = QStringLiteral("https://assets.example.com/coins/images/17/large/ka-17.png");
        // The two addresses differ only in "thumb" versus "large", which are both 5 characters
        // long. So the stored text is the thumbnail plus 5: the large address costs only its
        // differing segment.
        QCOMPARE(CoinSearchModel(fields).textBytes(), fields.thumb->size() + 5);
        // In a catalogue the thumbnail keeps only what follows the start it shares with the first.
        QJsonObject first{{"thumb", "https://assets.example.com/coins/images/1/thumb/first.png"}};
        QJsonObject second{{"thumb", *fields.thumb}, {"large", *fields.large}};
        const QList<CoinSearchModelPtr> list =
            CoinSearchModel::catalogueFromJson({JsonMap(first), JsonMap(second)});
        QCOMPARE(list.at(1)->textBytes(), qsizetype(QByteArray("7/thumb/ka-17.png").size() + 5));
    }

    // The answer read piece by piece gives what a document of the whole gives, for answers of
    // every shape, the invalid ones included.
    void catalogueAnswerReadPieceByPiece_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("entries"); // -1: no catalogue
        // One full entry, reused in the rows below.
        const QByteArray entry =
            R"({"id":"bitcoin","symbol":"BTC","name":"Bitcoin","market_cap_rank":1,)"
            R"("thumb":"https://x/1/thumb/b.png","large":"https://x/1/large/b.png"})";
        QTest::newRow("plain") << (R"({"coins":[)" + entry + "," + entry +
                                   R"(],"exchanges":[],"nfts":[{"id":"n"}]})")
                               << 2;
        // A byte-order mark, leading and trailing spaces, and an empty entry {} that still counts.
        QTest::newRow("spaces, byte-order mark")
            << ("\xEF\xBB\xBF \n{ \"coins\" : [ " + entry + " , {} ] ,\t\"x\":null }\r\n") << 2;
        QTest::newRow("empty list") << QByteArray(R"({"coins":[]})") << 0;
        // Numbers, texts, null, a nested list and true are skipped. Only the one object element
        // becomes an entry, even though the nested list holds an object.
        QTest::newRow("other elements skipped")
            << QByteArray(R"({"coins":[1,"a",null,[{"id":"in"}],{"id":"a"},true]})") << 1;
        // With a repeated "coins" key the last one wins, giving two entries.
        QTest::newRow("last of equal keys")
            << QByteArray(R"({"coins":[{"id":"a"}],"coins":[{"id":"b"},{"id":"c"}]})") << 2;
        QTest::newRow("escaped key") << QByteArray("{\"co\\u0069ns\":[{\"id\":\"a\"}]}") << 1;
        // The parser drops the mark from the key's text but not from the key it looks up.
        QTest::newRow("byte-order mark in a key") << QByteArray("{\"\xEF\xBB\xBF"
                                                                "coins\":[{\"id\":\"a\"}]}")
                                                  << -1;
        QTest::newRow("equal members in an entry")
            << QByteArray(R"({"coins":[{"id":"a","id":"b","symbol":"S"}]})") << 1;
        QTest::newRow("brackets and quotes in texts")
            << QByteArray("{\"coins\":[{\"id\":\"a]}\\\"[{\",\"name\":\"\\\\\"}],\"x\":\"}]\"}")
            << 1;
        QTest::newRow("escapes and surrogates")
            << QByteArray(
                   "{\"coins\":[{\"id\":\"\\u00e9\\ud83d\\ude00\\ud800\",\"name\":\"\\/\\n\"}]}")
            << 1;
        // 2^53 + 1 is beyond exact double range, yet it does not reject the answer.
        QTest::newRow("large numbers")
            << QByteArray(R"({"coins":[{"id":"a","market_cap_rank":9007199254740993}]})") << 1;
        QTest::newRow("fraction rank")
            << QByteArray(R"({"coins":[{"market_cap_rank":12.9}]})") << 1;
        QTest::newRow("no coins") << QByteArray(R"({"exchanges":[]})") << -1;
        QTest::newRow("coins not a list") << QByteArray(R"({"coins":{"id":"a"}})") << -1;
        QTest::newRow("a list") << QByteArray(R"([{"id":"a"}])") << -1;
        QTest::newRow("not JSON") << QByteArray("<html>busy</html>") << -1;
        // A number out of range anywhere rejects the whole answer, even outside "coins".
        QTest::newRow("number out of range elsewhere")
            << QByteArray(R"({"coins":[{"id":"a"}],"x":1e400})") << -1;
        QTest::newRow("number out of range in an entry")
            << QByteArray(R"({"coins":[{"id":"a","n":1e400}]})") << -1;
        // The invalid first "coins" rejects the answer, even though a later key replaces it.
        QTest::newRow("replaced coins invalid")
            << QByteArray(R"({"coins":[1e400],"coins":[{"id":"a"}]})") << -1;
        QTest::newRow("trailing comma") << QByteArray(R"({"coins":[{"id":"a"},]})") << -1;
        QTest::newRow("garbage after") << QByteArray(R"({"coins":[{"id":"a"}]} x)") << -1;
        QTest::newRow("not closed") << QByteArray(R"({"coins":[{"id":"a"}])") << -1;
        // C0 80 is an overlong encoding and rejects the answer as bad UTF-8.
        QTest::newRow("bad UTF-8") << QByteArray("{\"coins\":[{\"id\":\"\xC0\x80\"}]}") << -1;
        // A raw 0x01 inside a string is accepted, giving one entry.
        QTest::newRow("control character") << QByteArray("{\"coins\":[{\"id\":\"a\x01\"}]}") << 1;
        // 1100 levels of nesting reject the answer while 600 pass, so the parser's depth limit
        // lies between them.
        QTest::newRow("deep nesting") << (R"({"coins":[{"id":"a","d":)" + QByteArray(1100, '[') +
                                          QByteArray(1100, ']') + "}]}")
                                      << -1;
        QTest::newRow("nesting the parser allows")
            << (R"({"coins":[{"id":"a","d":)" + QByteArray(600, '[') + QByteArray(600, ']') + "}]}")
            << 1;
    }

    void catalogueAnswerReadPieceByPiece() {
        QFETCH(QByteArray, body);
        QFETCH(int, entries);
        const std::optional<QList<CoinSearchModelPtr>> pieces =
            CoinSearchModel::catalogueFromAnswer(body);
        const std::optional<QList<CoinSearchModelPtr>> whole =
            CoinSearchModel::catalogueFromDocument(body);
        // Both readers must agree on whether a catalogue exists at all before sizes are compared.
        QCOMPARE(pieces.has_value(), entries >= 0);
        QCOMPARE(whole.has_value(), entries >= 0);
        if (!pieces)
            return;
        QCOMPARE(pieces->size(), entries);
        QCOMPARE(whole->size(), entries);
        // Fields are compared rather than pointers, because each reader makes its own entries.
        for (qsizetype i = 0; i < entries; ++i)
            QVERIFY(pieces->at(i)->fields() == whole->at(i)->fields());
    }

    // The answer is really read piece by piece: were the slicer to give up on every text, the
    // whole-document read above would hide it (and the memory saving would be gone).
    void slicerFindsTheEntries_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QList<QByteArray>>("pieces");
        QTest::newRow("plain") << QByteArray(R"({"coins":[{"id":"a"},{"id":"b"}]})")
                               << QList<QByteArray>{R"({"id":"a"})", R"({"id":"b"})"};
        QTest::newRow("spaces, other members and elements")
            << QByteArray(
                   " \n{\"x\":\"\\\"coins\\\"\", \"coins\" : [ {\"id\":\"a]}\"} , 1 ] , \"y\":[]}")
            << QList<QByteArray>{"{\"id\":\"a]}\"}", "1"};
        QTest::newRow("last of equal keys")
            << QByteArray(R"({"coins":[{"id":"a"}],"coins":[{"id":"b"}]})")
            << QList<QByteArray>{R"({"id":"b"})"};
        QTest::newRow("empty list") << QByteArray(R"({"coins":[]})") << QList<QByteArray>{};
    }

    void slicerFindsTheEntries() {
        QFETCH(QByteArray, body);
        QFETCH(QList<QByteArray>, pieces);
        // Finds the slice of the top-level "coins" value without building a document.
        const std::optional<QByteArrayView> coins =
            JsonSlices::member(body, QStringLiteral("coins"));
        QVERIFY(coins);
        const std::optional<QList<QByteArrayView>> found = JsonSlices::elements(*coins);
        QVERIFY(found);
        QList<QByteArray> texts;
        for (const QByteArrayView piece : *found) {
            // Each slice must parse on its own as JSON.
            QVERIFY(JsonSlices::parse(piece));
            // Slices may carry surrounding spaces, so they are trimmed before being compared with
            // the expected texts.
            texts.append(piece.toByteArray().trimmed());
        }
        QCOMPARE(texts, pieces);
    }

    void catalogueEntryKeepsNonAsciiTexts() {
        // Accented letters and a character outside the Basic Multilingual Plane pass cleaning
        // unchanged.
        const CoinSearchModelPtr e = entry(R"({"name":"Ñandú 😀","symbol":"ÉTH"})");
        QCOMPARE(e->name(), std::optional<QString>(QStringLiteral("Ñandú 😀")));
        QCOMPARE(e->symbol(), std::optional<QString>(QStringLiteral("ÉTH")));
    }

    void catalogueEntryJsonCoding() {
        const CoinSearchModelPtr e = entry("{\"id\":\"x\",\"name\":\"X\",\"market_cap_rank\":3}");
        const QJsonObject json = e->toJson();
        // Absent symbol and images are not written, only the three present keys.
        QCOMPARE(json.keys(), (QStringList{"id", "market_cap_rank", "name"}));
        const auto decoded = CoinSearchModel::fromStoredJson(json);
        QVERIFY(decoded);
        QCOMPARE((*decoded)->id(), e->id());
        QCOMPARE((*decoded)->market_cap_rank(), std::optional<qint64>(3));
        QVERIFY(!(*decoded)->symbol());

        const auto decode = [](const QByteArray &text) {
            return CoinSearchModel::fromStoredJson(QJsonDocument::fromJson(text).object());
        };
        // A null id reads as absent and the record is accepted.
        QVERIFY(decode("{\"id\":null,\"symbol\":\"s\"}"));
        // A member of the wrong type rejects the whole stored record, whether it is a number id, a
        // text rank or a boolean thumbnail.
        QVERIFY(!decode("{\"id\":1}"));
        QVERIFY(!decode("{\"market_cap_rank\":\"1\"}"));
        QVERIFY(!decode("{\"thumb\":false}"));
    }

    // Wrapper equality looks only at the text, so btc and eth with "a" are equal.
    void wrapperEqualityAndHash() {
        const CoinSearchModelPtr btc = entry("{\"id\":\"bitcoin\",\"symbol\":\"btc\"}");
        const CoinSearchModelPtr eth = entry("{\"id\":\"ethereum\",\"symbol\":\"eth\"}");
        const CoinSearchModelPtr noSymbol = entry("{\"id\":\"x\"}");
        QVERIFY((SearchWrapper{btc, "a"}) == (SearchWrapper{eth, "a"}));
        QVERIFY(!((SearchWrapper{btc, "a"}) == (SearchWrapper{btc, "b"})));
        // Without an entry nothing is combined.
        QCOMPARE(qHash(SearchWrapper{nullptr, "a"}, 11), size_t(11));
        QCOMPARE(qHash(SearchWrapper{nullptr, "b"}, 11), size_t(11));
        // With one, only its symbol counts, and an absent symbol is marked.
        QCOMPARE(qHash(SearchWrapper{btc, "a"}, 11), qHash(SearchWrapper{btc, "z"}, 11));
        QVERIFY(qHash(SearchWrapper{btc, "a"}, 11) != qHash(SearchWrapper{eth, "a"}, 11));
        // An entry with an absent symbol still mixes a marker into the seed.
        QVERIFY(qHash(SearchWrapper{noSymbol, "a"}, 11) != size_t(11));
    }

    void descriptionWithoutTags_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("stripped");
        // Tags and their contents between the brackets are removed, while entities such as &amp;
        // stay as written.
        QTest::newRow("link and line break")
            << "Read <a href=\"https://x.example\">the paper</a>.<br>Then &amp; more"
            << "Read the paper.Then &amp; more";
        QTest::newRow("no tags") << "Plain text\r\nwith lines"
                                 << "Plain text\r\nwith lines";
        // A '<' with no later '>' is not a tag.
        QTest::newRow("lone opening bracket") << "a < b and c"
                                              << "a < b and c";
        QTest::newRow("empty brackets stay") << "a <> b"
                                             << "a <> b";
        QTest::newRow("tag over lines") << "x<p\nclass=\"a\">y"
                                        << "xy";
        // A tag runs from the first '<' to the first '>', so "<<b>" goes and ">c" remains.
        QTest::newRow("bracket inside a tag") << "a<<b>>c"
                                              << "a>c";
        // "<>" is not taken as a tag, but the "<i>" and "</i>" after it are removed.
        QTest::newRow("empty brackets, then a tag") << "<><i>x</i>"
                                                    << "<>x";
        // A thousand unclosed brackets stay in place; the row also checks that this input gives an
        // answer.
        QTest::newRow("many opening brackets, no closing one")
            << QString(1'000, QLatin1Char('<')) + QStringLiteral("x")
            << QString(1'000, QLatin1Char('<')) + QStringLiteral("x");
    }
    void descriptionWithoutTags() {
        QFETCH(QString, description);
        QFETCH(QString, stripped);
        const CoinDetail d = CoinDetail::fromJson(
            JsonMap(QJsonObject{{"description", QJsonObject{{"en", description}}}}));
        // The raw description is kept beside the stripped one.
        QCOMPARE(d.description, std::optional<QString>(description));
        QCOMPARE(d.description_without_htmltags, std::optional<QString>(stripped));
    }

    void detailMapping() {
        const CoinDetail d =
            detail("{\"id\":\"bitcoin\",\"symbol\":\"btc\",\"name\":\"Bitcoin\","
                   "\"categories\":[\"Cryptocurrency\",\"Layer 1\"],"
                   "\"links\":{\"homepage\":[\"https://"
                   "bitcoin.org\",\"\",\"\"],\"blockchain_site\":[\"a\",null],"
                   "\"twitter_screen_name\":\"bitcoin\",\"subreddit_url\":\"https://reddit\","
                   "\"repos_url\":{\"github\":[\"https://github.com/bitcoin/bitcoin\"]}},"
                   "\"image\":{\"large\":\"L\",\"small\":\"S\",\"thumb\":\"T\"},"
                   "\"market_data\":{\"market_cap_rank\":1,\"total_value_locked\":null,"
                   "\"mcap_to_tvl_ratio\":0.42,\"market_cap\":{\"usd\":1.2e12},"
                   "\"circulating_supply\":19000000.7,\"max_supply\":null},"
                   "\"tickers\":[{\"coin_id\":\"bitcoin\",\"base\":\"BTC\",\"target\":\"USDT\","
                   "\"market\":{\"name\":\"Binance\"},\"trade_url\":\"https://b\"}]}");
        QCOMPARE(d.categories, std::optional<QStringList>({"Cryptocurrency", "Layer 1"}));
        // Empty homepage entries are kept in place.
        QCOMPARE(d.homepage, std::optional<QStringList>({"https://bitcoin.org", "", ""}));
        // The null element in blockchain_site makes the whole list absent.
        QVERIFY(!d.blockchain_site);
        QCOMPARE(d.twitter, std::optional<QString>("bitcoin"));
        QCOMPARE(d.github,
                 std::optional<QStringList>(QStringList{"https://github.com/bitcoin/bitcoin"}));
        QCOMPARE(d.image_large, std::optional<QString>("L"));
        QCOMPARE(d.image_small, std::optional<QString>("S"));
        QCOMPARE(d.image_thumb, std::optional<QString>("T"));
        QCOMPARE(d.market_cap_rank, std::optional<qint64>(1));
        QVERIFY(!d.total_value_locked_usd);
        QVERIFY(!d.total_value_locked_btc);
        // Fractional numbers map to integers by cutting: 0.42 becomes 0 and 19000000.7 becomes
        // 19000000.
        QCOMPARE(d.mcap_to_tvl_ratio, std::optional<qint64>(0));
        QCOMPARE(d.market_cap, std::optional<qint64>(1200000000000));
        QCOMPARE(d.circulating_supply, std::optional<qint64>(19000000));
        QVERIFY(!d.max_supply);
        QVERIFY(!d.description);
        QVERIFY(!d.description_without_htmltags);
        QCOMPARE(d.tickers->size(), 1);
        const Tickers &t = d.tickers->first();
        QCOMPARE(t.id, std::optional<QString>("bitcoin"));
        QCOMPARE(t.base, std::optional<QString>("BTC"));
        QCOMPARE(t.target, std::optional<QString>("USDT"));
        QCOMPARE(t.market, std::optional<QString>("Binance"));
        QCOMPARE(t.trade_url, std::optional<QString>("https://b"));

        // One non-object element drops the whole tickers list, and an object in place of a list
        // gives none. An empty list stays present with size 0.
        QVERIFY(!detail("{\"tickers\":[{\"coin_id\":\"x\"},5]}").tickers);
        QVERIFY(!detail("{\"tickers\":{\"coin_id\":\"x\"}}").tickers);
        QCOMPARE(detail("{\"tickers\":[]}").tickers->size(), 0);
    }

    void tradeLink_data() {
        QTest::addColumn<QByteArray>("tickers");
        QTest::addColumn<std::optional<QString>>("link");
        // The referral codes come from ReferralCodes, so the expected links follow whatever those
        // hold.
        const QString ref = QStringLiteral("?ref=") + ReferralCodes::binance;
        const QString refcode = QStringLiteral("?refcode=") + ReferralCodes::bitfinex;
        QTest::newRow("no tickers") << QByteArray("null") << std::optional<QString>();
        QTest::newRow("empty tickers") << QByteArray("[]") << std::optional<QString>();
        // Kraken is passed over, and the first Binance ticker lacks a trade address. The third
        // wins: its query "?a=1&b=2" is replaced by the referral query, its fragment "#top" is
        // kept, and the fourth is never looked at.
        QTest::newRow("first Binance with a trade address wins")
            << QByteArray(
                   "["
                   "{\"market\":{\"name\":\"Kraken\"},\"trade_url\":\"https://kraken.example/t\"},"
                   "{\"market\":{\"name\":\"Binance\"}},"
                   "{\"market\":{\"name\":\"Binance\"},\"trade_url\":\"https://www.binance.com/"
                   "trade/BTC_USDT?a=1&b=2#top\"},"
                   "{\"market\":{\"name\":\"Binance\"},\"trade_url\":\"https://later.example/\"}]")
            << std::optional<QString>("https://www.binance.com/trade/BTC_USDT" + ref + "#top");
        // The market spelled "Bitfinix" is the one that gets the refcode query.
        QTest::newRow("Bitfinix gets refcode")
            << QByteArray("[{\"market\":{\"name\":\"Bitfinix\"},\"trade_url\":\"https://"
                          "bitfinex.example/t/BTC:USD\"}]")
            << std::optional<QString>("https://bitfinex.example/t/BTC:USD" + refcode);
        // When the first Binance address does not parse, there is no link; the next Binance ticker
        // is not tried.
        QTest::newRow("first Binance does not parse")
            << QByteArray(
                   "["
                   "{\"market\":{\"name\":\"Binance\"},\"trade_url\":\"https://bad host/ x\"},"
                   "{\"market\":{\"name\":\"Binance\"},\"trade_url\":\"https://www.binance.com/"
                   "\"}]")
            << std::optional<QString>();
        // Market names match by exact case, so "binance" and "BINANCE" give nothing.
        QTest::newRow("letter case of the market counts")
            << QByteArray(
                   "[{\"market\":{\"name\":\"binance\"},\"trade_url\":\"https://x.example/\"},"
                   "{\"market\":{\"name\":\"BINANCE\"},\"trade_url\":\"https://y.example/\"}]")
            << std::optional<QString>();
        QTest::newRow("Bitfinex spelled right is another market")
            << QByteArray(
                   "[{\"market\":{\"name\":\"Bitfinex\"},\"trade_url\":\"https://x.example/\"}]")
            << std::optional<QString>();
        // A ticker with no market gives no link even with a trade address.
        QTest::newRow("ticker without market")
            << QByteArray("[{\"trade_url\":\"https://x.example/\"}]") << std::optional<QString>();
    }
    void tradeLink() {
        QFETCH(QByteArray, tickers);
        QFETCH(std::optional<QString>, link);
        // Each row's tickers text is placed into a detail with a fixed id.
        const CoinDetail d = detail("{\"id\":\"bitcoin\",\"tickers\":" + tickers + "}");
        QCOMPARE(d.tradeLink(), link);
    }
};

// The tests run with a core application only, no GUI.
QTEST_GUILESS_MAIN(TestCatalogRecords)
#include "tst_catalogrecords.moc"
