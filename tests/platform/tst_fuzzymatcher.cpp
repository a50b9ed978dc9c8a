#include "market/DataCenter.h"
#include "platform/FuzzyMatcher.h"

#include <QTest>

#include <vector>

namespace {

struct Entry {
    std::optional<QString> symbol;
    std::optional<QString> name;
};

std::array<FuzzyProperty, 2> propertiesOf(const Entry &entry) {
    const auto view = [](const std::optional<QString> &t) -> std::optional<QStringView> {
        if (!t)
            return std::nullopt;
        return QStringView(*t);
    };
    return {FuzzyProperty{view(entry.symbol), 0.5}, FuzzyProperty{view(entry.name), 0.5}};
}

} // namespace

Q_DECLARE_METATYPE(std::optional<double>)

class TestFuzzyMatcher : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scoresOneText_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<double>>("expected");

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
        QTest::newRow("best of two starts") << "ab"
                                            << "xxabab" << std::optional<double>(0.02);
        QTest::newRow("long pattern, later in text")
            << "bitcoin"
            << "wrapped bitcoin" << std::optional<double>();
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
        const FuzzyMatcher matcher(DataCenter::searchMatcherOptions());
        const std::optional<double> score = matcher.match(pattern, text);
        QCOMPARE(score.has_value(), expected.has_value());
        if (expected)
            QVERIFY2(qAbs(*score - *expected) < 1e-12, qPrintable(QString::number(*score)));
    }

    // With a looser threshold the approximate part of the matcher shows.
    void countsErrorsAndDistance_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qsizetype>("location");
        QTest::addColumn<double>("expected");

        QTest::newRow("substitution") << "abcd"
                                      << "abxd" << qsizetype(0) << 0.25;
        QTest::newRow("deletion") << "abcd"
                                  << "abd" << qsizetype(0) << 0.25;
        QTest::newRow("insertion") << "abcd"
                                   << "abxcd" << qsizetype(0) << 0.25;
        QTest::newRow("at the expected location") << "abc"
                                                  << "xxxxxabc" << qsizetype(5) << 0.0;
        QTest::newRow("before the expected location") << "abc"
                                                      << "abcxxxxx" << qsizetype(5) << 0.05;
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
        const FuzzyMatcher matcher(options);
        const std::optional<double> score = matcher.match(pattern, text);
        QVERIFY(score);
        QVERIFY2(qAbs(*score - expected) < 1e-12, qPrintable(QString::number(*score)));
    }

    void caseSensitiveWhenAsked() {
        FuzzyMatcher::Options options = DataCenter::searchMatcherOptions();
        options.caseSensitive = true;
        const FuzzyMatcher matcher(options);
        QVERIFY(!matcher.match(u"BTC", u"btc"));
        QCOMPARE(matcher.match(u"btc", u"btc"), std::optional<double>(0.0));
    }

    void longPatternIsMatchedOnItsFirst32Characters() {
        const FuzzyMatcher matcher(DataCenter::searchMatcherOptions());
        const QString head = QStringLiteral("abcdefghijklmnopqrstuvwxyz012345"); // 32
        QCOMPARE(matcher.prepare(head + QStringLiteral("6789")).length(), 32);
        QCOMPARE(matcher.match(head + QStringLiteral("6789"), head + QStringLiteral("!!")),
                 std::optional<double>(0.0));
        QCOMPARE(matcher.match(head + QStringLiteral("6789"), head + QStringLiteral("6789")),
                 std::optional<double>(0.0));
        QVERIFY(!matcher.match(head + QStringLiteral("6789"), QStringLiteral("abc")));
    }

    void entryScoreIsTheWeightedAverageOfMatchingProperties_data() {
        QTest::addColumn<QList<FuzzyProperty>>("properties");
        QTest::addColumn<std::optional<double>>("expected");

        static const QString btc = QStringLiteral("btc");
        static const QString wbtc = QStringLiteral("wbtc");
        static const QString xbtc = QStringLiteral("xxbtc");
        static const QString bitcoin = QStringLiteral("bitcoin");
        QTest::newRow("one property, perfect")
            << QList<FuzzyProperty>{{QStringView(btc), 0.5}, {QStringView(bitcoin), 0.5}}
            << std::optional<double>(0.0);
        QTest::newRow("one property at 1")
            << QList<FuzzyProperty>{{QStringView(wbtc), 0.5}, {QStringView(bitcoin), 0.5}}
            << std::optional<double>(0.005);
        QTest::newRow("two properties averaged")
            << QList<FuzzyProperty>{{QStringView(wbtc), 0.5}, {QStringView(xbtc), 0.5}}
            << std::optional<double>((0.005 + 0.01) / 2);
        QTest::newRow("weight 1 counts as 1")
            << QList<FuzzyProperty>{{QStringView(wbtc), 1.0}} << std::optional<double>(0.01);
        QTest::newRow("perfect under weight 1 counts as 0.001")
            << QList<FuzzyProperty>{{QStringView(btc), 1.0}} << std::optional<double>(0.001);
        QTest::newRow("absent property is skipped")
            << QList<FuzzyProperty>{{std::nullopt, 0.5}, {QStringView(wbtc), 0.5}}
            << std::optional<double>(0.005);
        QTest::newRow("nothing matches")
            << QList<FuzzyProperty>{{QStringView(bitcoin), 0.5}} << std::optional<double>();
        QTest::newRow("no properties") << QList<FuzzyProperty>{} << std::optional<double>();
    }
    void entryScoreIsTheWeightedAverageOfMatchingProperties() {
        QFETCH(QList<FuzzyProperty>, properties);
        QFETCH(std::optional<double>, expected);
        const FuzzyMatcher matcher(DataCenter::searchMatcherOptions());
        const std::optional<double> score = matcher.matchEntry(matcher.prepare(u"btc"), properties);
        QCOMPARE(score.has_value(), expected.has_value());
        if (expected)
            QVERIFY2(qAbs(*score - *expected) < 1e-12, qPrintable(QString::number(*score)));
    }

    void searchRanksBestFirstAndKeepsCatalogueOrderForTies() {
        const std::vector<Entry> catalogue{
            {QStringLiteral("wbtc"), QStringLiteral("Wrapped Bitcoin")}, // 0.005
            {QStringLiteral("bch"), QStringLiteral("Bitcoin Cash")},     // no match
            {QStringLiteral("btc"), QStringLiteral("Bitcoin")},          // 0
            {QStringLiteral("hbtc"), QStringLiteral("Huobi BTC")},       // 0.005
            {std::nullopt, QStringLiteral("btc without symbol")},        // 0
            {QStringLiteral("BTC"), std::nullopt},                       // 0
            {std::nullopt, std::nullopt},                                // nothing to search
        };
        const FuzzyMatcher matcher(DataCenter::searchMatcherOptions());
        const QList<FuzzyResult> results = matcher.search(u"btc", catalogue, propertiesOf);
        QList<qsizetype> order;
        for (const FuzzyResult &r : results)
            order.append(r.index);
        QCOMPARE(order, (QList<qsizetype>{2, 4, 5, 0, 3}));
    }

    void emptyTextGivesNoResults() {
        const std::vector<Entry> catalogue{{QStringLiteral("btc"), QStringLiteral("Bitcoin")}};
        const FuzzyMatcher matcher(DataCenter::searchMatcherOptions());
        QVERIFY(matcher.search(u"", catalogue, propertiesOf).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFuzzyMatcher)
#include "tst_fuzzymatcher.moc"
