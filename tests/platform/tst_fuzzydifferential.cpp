// The fast matcher against the plain reference Bitap: match or no match and the score, bit for
// bit, over generated texts and patterns and several option sets.
#include "ReferenceBitap.h"
#include "market/DataCenter.h"
#include "platform/FuzzyMatcher.h"

#include <QTest>

#include <bit>
#include <cstring>
#include <random>

namespace {

using Options = FuzzyMatcher::Options;

// Letters that fold in interesting ways, repeated letters, digits, a blank and a surrogate pair.
const QStringList &alphabet() {
    // "a" is listed twice, so it is drawn 2 times in 19. The last entry is two UTF-16 units: it
    // counts 2 towards a length, and truncation or one-unit edits can split it.
    static const QStringList letters{
        QStringLiteral("a"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
        QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("x"), QStringLiteral("1"),
        QStringLiteral(" "), QStringLiteral("é"), QStringLiteral("É"), QStringLiteral("ß"),
        QStringLiteral("ñ"), QStringLiteral("Ñ"), QStringLiteral("Σ"), QStringLiteral("σ"),
        QStringLiteral("ς"), QStringLiteral("İ"), QStringLiteral("😀")};
    return letters;
}

// Every choice comes from one seeded engine, so a row's seed fixes all its texts and patterns, and
// a failure reruns identically.
class Generator {
public:
    explicit Generator(quint32 seed)
        : m_random(seed) {}

    // Gives a value in 0..n-1 by taking the raw engine output modulo n; n must be above zero.
    int below(int n) { return int(m_random() % quint32(n)); }

    QString text(int maxLength) {
        const int length = below(maxLength + 1);
        QString text;
        // Runs of one letter now and then, as in "aaaab".
        while (text.size() < length) {
            const QString letter = alphabet().at(below(int(alphabet().size())));
            // One draw in six starts a run of 1 to 5 copies of the letter; the rest add it once.
            const int run = below(6) == 0 ? 1 + below(5) : 1;
            for (int i = 0; i < run; ++i)
                text += letter;
        }
        // A run or a two-unit letter can overshoot the drawn length, and left() cuts it back: with
        // length 3, "ab" plus a run of four "c" gives "abcccc", returned as "abc".
        return text.left(length);
    }

    // A pattern: random, or a piece of the text with a few edits, so that matches at every error
    // level and offset come up.
    QString pattern(const QString &text) {
        // An empty text has no piece to take. A third of the other calls also get an unrelated
        // pattern, which mostly misses.
        if (text.isEmpty() || below(3) == 0)
            return this->text(40);
        const int from = below(int(text.size()));
        // The piece is never empty and stays inside the text: size 5 and from 3 allow 1 or 2
        // units.
        QString piece = text.mid(from, 1 + below(int(text.size() - from)));
        const int edits = below(4);
        for (int e = 0; e < edits && !piece.isEmpty(); ++e) {
            const int at = below(int(piece.size()));
            switch (below(4)) {
            case 0:
                piece.remove(at, 1);
                break;
            case 1:
                piece.insert(at, alphabet().at(below(int(alphabet().size()))));
                break;
            case 2:
                // Flips case through QChar one UTF-16 unit at a time, so a surrogate half or a
                // letter without a one-unit counterpart may stay as it is.
                piece[at] =
                    piece.at(at).isUpper() ? piece.at(at).toLower() : piece.at(at).toUpper();
                break;
            default:
                piece.replace(at, 1, alphabet().at(below(int(alphabet().size()))));
            }
        }
        return piece;
    }

private:
    // The C++ standard fixes mt19937's output for a seed, and below() uses that output with no
    // distribution, so the cases are the same with every standard library.
    std::mt19937 m_random;
};

// Compares bit patterns, so 0.0 and -0.0 differ. Two absent scores are equal; one absent and one
// present are not.
bool sameScore(std::optional<double> a, std::optional<double> b) {
    if (a.has_value() != b.has_value())
        return false;
    return !a || std::bit_cast<quint64>(*a) == std::bit_cast<quint64>(*b);
}

QString describe(std::optional<double> score) {
    return score ? QString::number(*score, 'g', 17) : QStringLiteral("none");
}

} // namespace

Q_DECLARE_METATYPE(FuzzyMatcher::Options)

class TestFuzzyDifferential : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void optionSets_data() {
        QTest::addColumn<Options>("options");
        QTest::addColumn<quint32>("seed");
        // Takes threshold first so the rows read clearly, then reorders the values into the brace
        // order Options is built from.
        const auto with = [](double threshold, qsizetype location, qsizetype distance,
                             qsizetype maxLength, bool caseSensitive) {
            return Options{location, distance, threshold, maxLength, caseSensitive};
        };
        QTest::newRow("the catalogue search") << DataCenter::searchMatcherOptions() << 1u;
        QTest::newRow("loose threshold") << with(0.6, 0, 100, 32, false) << 2u;
        QTest::newRow("every candidate") << with(1.0, 0, 1000, 64, false) << 3u;
        QTest::newRow("location inside, short distance") << with(0.4, 5, 10, 32, false) << 4u;
        QTest::newRow("distance 0") << with(0.5, 2, 0, 32, false) << 5u;
        QTest::newRow("case-sensitive") << with(0.3, 0, 20, 32, true) << 6u;
        QTest::newRow("short patterns") << with(0.5, 3, 50, 8, false) << 7u;
        QTest::newRow("threshold 0") << with(0.0, 1, 100, 32, false) << 8u;
        QTest::newRow("far location") << with(0.25, 30, 4, 16, false) << 9u;
    }

    void optionSets() {
        QFETCH(Options, options);
        QFETCH(quint32, seed);
        const FuzzyMatcher matcher(options);
        Generator generate(seed);

        // One text against one pattern, through the public single-text call.
        int matches = 0;
        for (int i = 0; i < 3000; ++i) {
            const QString text = generate.text(40);
            const QString pattern = generate.pattern(text);
            const std::optional<double> expected = ReferenceBitap::match(options, pattern, text);
            const std::optional<double> actual = matcher.match(pattern, text);
            // Stops at the first disagreement and prints both scores at full precision, so the
            // case can be rerun by hand.
            if (!sameScore(expected, actual))
                QFAIL(qPrintable(QStringLiteral("pattern \"%1\" in \"%2\": expected %3, got %4")
                                     .arg(pattern, text, describe(expected), describe(actual))));
            // Counts the reference's matches for the check after the loop: at least 101 of 3000
            // cases must match and at least 101 must miss, so both outcomes are really exercised.
            matches += expected ? 1 : 0;
        }
        // The generated cases must reach matches, and misses too.
        QVERIFY2(matches > 100 && matches < 2900, qPrintable(QString::number(matches)));

        // Whole searches over a folded index: the same entries, order and scores.
        const QList<double> weights{0.5, 0.25};
        // entries and index are filled in the same order, so a result's index field names the same
        // entry in both.
        QList<ReferenceBitap::Entry> entries;
        FuzzyMatcher::Index index(matcher, weights);
        for (int i = 0; i < 400; ++i) {
            std::optional<QString> first = generate.text(12);
            std::optional<QString> second = generate.text(40);
            if (generate.below(8) == 0)
                first.reset();
            if (generate.below(8) == 0)
                second.reset();
            entries.append({first, second});
            const auto view = [](const std::optional<QString> &t) {
                return t ? std::optional<QStringView>(*t) : std::nullopt;
            };
            index.append({view(first), view(second)});
        }
        QCOMPARE(index.size(), entries.size());
        for (int i = 0; i < 60; ++i) {
            const ReferenceBitap::Entry &source = entries.at(generate.below(400));
            // When the chosen entry's second text is absent, the empty string sends pattern() to
            // its unrelated-pattern branch.
            const QString pattern = generate.pattern(source.at(1).value_or(QString()));
            const QList<FuzzyResult> expected =
                ReferenceBitap::search(options, pattern, entries, weights);
            const QList<FuzzyResult> actual = matcher.search(pattern, index);
            // Comparing index and score rank by rank checks the order of the results, not just
            // their content.
            QCOMPARE(actual.size(), expected.size());
            for (qsizetype r = 0; r < expected.size(); ++r) {
                QCOMPARE(actual.at(r).index, expected.at(r).index);
                QVERIFY(sameScore(actual.at(r).score, expected.at(r).score));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestFuzzyDifferential)
#include "tst_fuzzydifferential.moc"
