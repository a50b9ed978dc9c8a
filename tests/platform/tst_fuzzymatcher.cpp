/*
 * Pins the fuzzy matcher's scores to worked examples under the program's catalogue options and
 * variants of them. Most rows go through compareScores, which checks the single-text match and
 * then the same text as the only text of a one-entry index, so both paths must agree. indexedScore
 * builds that one-entry index from zero, one or two optional texts and returns the first result's
 * score, the only entry there can be. The ranking tests build the index from CoinSearchModel
 * entries the way the program does and check which entries come back and in what order.
 */
#include "market/CoinSearchModel.h"
#include "market/DataCenter.h"
#include "platform/FuzzyMatcher.h"

#include <QTest>

namespace {

using Texts = QList<std::optional<QString>>;

// The score of one entry as the program's search over a folded index gives it; nothing when the
// entry is not found.
std::optional<double> indexedScore(const FuzzyMatcher &matcher, QStringView pattern,
                                   const Texts &texts, const QList<double> &weights) {
    FuzzyMatcher::Index index(matcher, weights);
    const auto view = [&texts](qsizetype i) {
        return texts.at(i) ? std::optional<QStringView>(*texts.at(i)) : std::nullopt;
    };
    // Zero texts still appends one entry, with nothing to search; more than two texts trip the
    // assert in debug builds.
    switch (texts.size()) {
    case 0:
        index.append({});
        break;
    case 1:
        index.append({view(0)});
        break;
    default:
        Q_ASSERT(texts.size() == 2);
        index.append({view(0), view(1)});
    }
    const QList<FuzzyResult> results = matcher.search(pattern, index);
    if (results.isEmpty())
        return std::nullopt;
    return results.first().score;
}

// One text against the pattern, both as the single-text call and as the program's indexed search
// scores it: the text as the one entry's one text, weighted 0.5, which halves the score exactly.
void compareScores(const FuzzyMatcher &matcher, const QString &pattern, const QString &text,
                   std::optional<double> expected) {
    const std::optional<double> single = matcher.match(pattern, text);
    QCOMPARE(single.has_value(), expected.has_value());
    // A failed QCOMPARE returns from this function, so the dereference below is only reached when
    // single holds a value; the 1e-12 margin allows for scores like 0.01 that floating arithmetic
    // need not produce bit for bit.
    if (expected)
        QVERIFY2(qAbs(*single - *expected) < 1e-12, qPrintable(QString::number(*single)));
    const std::optional<double> indexed = indexedScore(matcher, pattern, {text}, {0.5});
    QCOMPARE(indexed.has_value(), expected.has_value());
    if (expected)
        QVERIFY2(qAbs(*indexed * 2 - *expected) < 1e-12, qPrintable(QString::number(*indexed)));
}

// Builds a catalogue entry with only symbol and name set, either of which may be absent.
CoinSearchModelPtr entry(std::optional<QString> symbol, std::optional<QString> name) {
    CoinSearchModel::Fields fields;
    fields.symbol = std::move(symbol);
    fields.name = std::move(name);
    return std::make_shared<CoinSearchModel>(fields);
}

} // namespace

Q_DECLARE_METATYPE(std::optional<double>)
Q_DECLARE_METATYPE(Texts)

class TestFuzzyMatcher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scoresOneText_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("expected");

        // Under the catalogue options a match at the start scores 0 whatever the case, and each
        // unit of offset adds 0.01 ("wbtc" 0.01, "xyzeth" 0.03) until an offset of 4 no longer
        // passes.
        QTest::newRow("equal") << "btc"
                               << "btc" << std::optional<double>(0.0);
        QTest::newRow("equal, other case") << "BtC"
                                           << "bTc" << std::optional<double>(0.0);
        QTest::newRow("prefix") << "btc"
                                << "btcst" << std::optional<double>(0.0);
        QTest::newRow("starts at 1") << "btc"
                                     << "wbtc" << std::optional<double>(0.01);
        QTest::newRow("starts at 3") << "eth"
                                     << "xyzeth" << std::optional<double>(0.03);
        QTest::newRow("starts at 4: too far") << "eth"
                                              << "wxyzeth" << std::optional<double>();
        // "xxabab" holds "ab" at offsets 2 and 4; the nearer one's 0.02 is the best score.
        QTest::newRow("best of two starts") << "ab"
                                            << "xxabab" << std::optional<double>(0.02);
        QTest::newRow("long pattern, later in text")
            << "bitcoin"
            << "wrapped bitcoin" << std::optional<double>();
        // One wrong letter in seven gives about 0.143, which these options reject.
        QTest::newRow("one error is over the threshold") << "bitcoin"
                                                         << "bitcoim" << std::optional<double>();
        QTest::newRow("letters out of order") << "btc"
                                              << "bitcoin" << std::optional<double>();
        QTest::newRow("text shorter than pattern") << "bitcoin"
                                                   << "bit" << std::optional<double>();
        QTest::newRow("empty text") << "btc"
                                    << "" << std::optional<double>();
        QTest::newRow("non-ASCII case folding")
            << QStringLiteral("ÉTHER") << QStringLiteral("éther") << std::optional<double>(0.0);
        QTest::newRow("non-ASCII inside")
            << QStringLiteral("ñ") << QStringLiteral("aÑ") << std::optional<double>(0.01);
    }
    void scoresOneText() {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(std::optional<double>, expected);
        compareScores(FuzzyMatcher(DataCenter::searchMatcherOptions()), pattern, text, expected);
    }

    // With a looser threshold the approximate part of the matcher shows.
    void countsErrorsAndDistance_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("location");
        QTest::addColumn<double>("expected");

        // With threshold 0.5, one error in a four-letter pattern scores 1/4 = 0.25, whether it is
        // a substitution, a deletion or an insertion.
        QTest::newRow("substitution") << "abcd"
                                      << "abxd" << qsizetype(0) << 0.25;
        QTest::newRow("deletion") << "abcd"
                                  << "abd" << qsizetype(0) << 0.25;
        QTest::newRow("insertion") << "abcd"
                                   << "abxcd" << qsizetype(0) << 0.25;
        QTest::newRow("at the expected location") << "abc"
                                                  << "xxxxxabc" << qsizetype(5) << 0.0;
        // With location 5, a match at offset 0 is 5 units away and scores 0.05, the same 0.01 per
        // unit as above.
        QTest::newRow("before the expected location") << "abc"
                                                      << "abcxxxxx" << qsizetype(5) << 0.05;
        // The exact "abcd" sits at offset 33 and would cost 0.33, so the one-error match at offset
        // 0 with 0.25 wins.
        QTest::newRow("closer with an error beats farther exact")
            << "abcd"
            << "abxdxxxxxxxxxxxxxxxxxxxxxxxxxxxxxabcd" << qsizetype(0) << 0.25;
    }
    void countsErrorsAndDistance() {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(qsizetype, location);
        QFETCH(double, expected);
        FuzzyMatcher::Options options = DataCenter::searchMatcherOptions();
        options.threshold = 0.5;
        options.location = location;
        compareScores(FuzzyMatcher(options), pattern, text, expected);
    }

    void caseSensitiveWhenAsked() {
        FuzzyMatcher::Options options = DataCenter::searchMatcherOptions();
        options.caseSensitive = true;
        const FuzzyMatcher matcher(options);
        // With case sensitivity "BTC" finds nothing in "btc", while the same case still scores 0.
        compareScores(matcher, QStringLiteral("BTC"), QStringLiteral("btc"), std::nullopt);
        compareScores(matcher, QStringLiteral("btc"), QStringLiteral("btc"), 0.0);
    }

    void longPatternIsMatchedOnItsFirst32Characters() {
        const FuzzyMatcher matcher(DataCenter::searchMatcherOptions());
        const QString head = QStringLiteral("abcdefghijklmnopqrstuvwxyz012345"); // 32
        // prepare keeps 32 of the 36 units, so the last four are ignored: the head followed by
        // "!!" still scores 0, and "abc", shorter than the kept pattern, is not found.
        QCOMPARE(matcher.prepare(head + QStringLiteral("6789")).length(), 32);
        compareScores(matcher, head + QStringLiteral("6789"), head + QStringLiteral("!!"), 0.0);
        compareScores(matcher, head + QStringLiteral("6789"), head + QStringLiteral("6789"), 0.0);
        compareScores(matcher, head + QStringLiteral("6789"), QStringLiteral("abc"), std::nullopt);
    }

    void entryScoreIsTheWeightedAverageOfMatchingTexts_data() {
        QTest::addColumn<Texts>("texts");
        QTest::addColumn<QList<double>>("weights");
        QTest::addColumn<std::optional<double>>("expected");

        const QString btc = QStringLiteral("btc");
        const QString wbtc = QStringLiteral("wbtc");
        const QString xbtc = QStringLiteral("xxbtc");
        const QString bitcoin = QStringLiteral("bitcoin");
        const QList<double> halves{0.5, 0.5};
        // Every row searches "btc". A text that misses, such as "bitcoin", is left out rather than
        // averaged in: "one text at 1" gives 0.005, wbtc's 0.01 halved, and no mean with a miss.
        QTest::newRow("one text, perfect")
            << Texts{btc, bitcoin} << halves << std::optional<double>(0.0);
        QTest::newRow("one text at 1")
            << Texts{wbtc, bitcoin} << halves << std::optional<double>(0.005);
        // wbtc alone scores 0.01 and xxbtc 0.02; under weight 0.5 they become 0.005 and 0.01, and
        // the entry takes their mean 0.0075.
        QTest::newRow("two texts averaged")
            << Texts{wbtc, xbtc} << halves << std::optional<double>((0.005 + 0.01) / 2);
        // Under weight 0.75 wbtc's 0.01 is expected as 0.0025, while weight 1 leaves 0.01
        // unchanged and turns a perfect 0 into 0.001.
        QTest::newRow("weights apart") << Texts{wbtc, xbtc} << QList<double>{0.75, 0.5}
                                       << std::optional<double>((0.0025 + 0.01) / 2);
        QTest::newRow("weight 1 counts as 1")
            << Texts{wbtc} << QList<double>{1.0} << std::optional<double>(0.01);
        QTest::newRow("perfect under weight 1 counts as 0.001")
            << Texts{btc} << QList<double>{1.0} << std::optional<double>(0.001);
        QTest::newRow("absent text is skipped")
            << Texts{std::nullopt, wbtc} << halves << std::optional<double>(0.005);
        QTest::newRow("nothing matches")
            << Texts{bitcoin} << QList<double>{0.5} << std::optional<double>();
        QTest::newRow("no texts") << Texts{} << QList<double>{} << std::optional<double>();
    }
    void entryScoreIsTheWeightedAverageOfMatchingTexts() {
        QFETCH(Texts, texts);
        QFETCH(QList<double>, weights);
        QFETCH(std::optional<double>, expected);
        const FuzzyMatcher matcher(DataCenter::searchMatcherOptions());
        const std::optional<double> score = indexedScore(matcher, u"btc", texts, weights);
        QCOMPARE(score.has_value(), expected.has_value());
        if (expected)
            QVERIFY2(qAbs(*score - *expected) < 1e-12, qPrintable(QString::number(*score)));
    }

    // The catalogue search as the data center runs it: its matcher over the catalogue's index.
    void searchRanksBestFirstAndKeepsCatalogueOrderForTies() {
        // Expected order: the three score-0 entries in catalogue order (2, 4, 5), then the two
        // 0.005 ties in catalogue order (0, 3); entries 1 and 6 are left out. "BTC" at 5 matches
        // because these options ignore case.
        const QList<CoinSearchModelPtr> catalogue{
            entry(QStringLiteral("wbtc"), QStringLiteral("Wrapped Bitcoin")), // 0.005
            entry(QStringLiteral("bch"), QStringLiteral("Bitcoin Cash")),     // no match
            entry(QStringLiteral("btc"), QStringLiteral("Bitcoin")),          // 0
            entry(QStringLiteral("hbtc"), QStringLiteral("Huobi BTC")),       // 0.005
            entry(std::nullopt, QStringLiteral("btc without symbol")),        // 0
            entry(QStringLiteral("BTC"), std::nullopt),                       // 0
            entry(std::nullopt, std::nullopt),                                // nothing to search
        };
        const FuzzyMatcher matcher(DataCenter::searchMatcherOptions());
        const FuzzyMatcher::Index index = CoinSearchModel::searchIndex(matcher, catalogue);
        const QList<FuzzyResult> results = matcher.search(u"btc", index);
        QList<qsizetype> order;
        for (const FuzzyResult &r : results)
            order.append(r.index);
        QCOMPARE(order, (QList<qsizetype>{2, 4, 5, 0, 3}));
    }

    void emptyTextGivesNoResults() {
        const FuzzyMatcher matcher(DataCenter::searchMatcherOptions());
        const FuzzyMatcher::Index index = CoinSearchModel::searchIndex(
            matcher, {entry(QStringLiteral("btc"), QStringLiteral("Bitcoin"))});
        // An empty pattern returns no results, even against an entry that "btc" finds.
        QVERIFY(matcher.search(u"", index).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFuzzyMatcher)
#include "tst_fuzzymatcher.moc"
