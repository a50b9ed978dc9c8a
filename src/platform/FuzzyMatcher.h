#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// One entry that matched: its position in the searched range and its score (0 is perfect).
struct FuzzyResult {
    qsizetype index = 0;
    double score = 0.0;
};

// A Bitap matcher: bit-parallel approximate matching that also weighs how far a match starts
// from an expected location. A candidate with e errors starting at x scores
// e / pattern length + |x - location| / distance; a text matches when its best candidate scores
// within the threshold. Main thread only; a matcher holds no state between calls.
class FuzzyMatcher final {
public:
    struct Options {
        qsizetype location = 0;
        qsizetype distance = 100;
        double threshold = 0.6;
        qsizetype maxPatternLength = 32; // at most 64, the width of the bit masks
        bool caseSensitive = false;
    };

    // A search text prepared once for many candidate texts.
    class Pattern final {
    public:
        qsizetype length() const { return m_text.size(); }
        bool isEmpty() const { return m_text.isEmpty(); }
        const QString &text() const { return m_text; }

    private:
        friend class FuzzyMatcher;
        quint64 maskOf(char16_t c) const {
            if (c < m_ascii.size())
                return m_ascii[c];
            for (const auto &[character, mask] : m_other) {
                if (character == c)
                    return mask;
            }
            return 0;
        }

        QString m_text;          // folded when case-insensitive
        std::u16string m_folded; // the same characters, for the scans
        std::array<quint64, 128> m_ascii{};
        std::vector<std::pair<char16_t, quint64>> m_other;
        // Error levels searched while no candidate is found, and for each of them the widest
        // offset from the location whose score stays within the threshold (-1: none).
        qsizetype m_levels = 0;
        std::array<qint64, 64> m_reach{};
    };

    // Texts folded once for many searches: a fixed number of weighted properties per entry, all
    // texts in one buffer.
    class Index final {
    public:
        Index() = default;
        Index(const FuzzyMatcher &matcher, QList<double> weights);

        qsizetype size() const { return qsizetype(m_entryLongest.size()); }
        // Appends one entry: one text (or nothing) per weight, in the weights' order.
        void append(std::initializer_list<std::optional<QStringView>> texts);
        void reserve(qsizetype entries, qsizetype characters);
        // Gives back the room reserved beyond what the texts need.
        void squeeze();
        // Bytes kept for the texts and their places.
        qsizetype byteSize() const;

    private:
        friend class FuzzyMatcher;
        struct Text {
            quint32 offset = 0;
            quint32 length = 0;
        };
        static constexpr quint32 absent = UINT32_MAX;

        bool m_caseSensitive = false;
        QList<double> m_weights;
        std::vector<char16_t> m_characters;
        std::vector<Text> m_texts;
        std::vector<quint16> m_entryLongest; // each entry's longest text (at most 65535)
        // Each entry's first characters: one bit per character value modulo 64, over the first
        // headLength characters of each of its texts.
        static constexpr size_t headLength = 8;
        static quint64 headBit(char16_t c) { return quint64(1) << (c & 63); }
        std::vector<quint64> m_entryHeads;
        qsizetype m_longest = 0;
    };

    explicit FuzzyMatcher(Options options);

    const Options &options() const { return m_options; }

    // Patterns longer than the maximum length are matched on their first maxPatternLength
    // characters: the bit masks hold one bit per pattern character.
    Pattern prepare(QStringView text) const;

    // The text as the matcher compares it (case-folded unless case-sensitive).
    QString fold(QStringView text) const;

    // The best score of the pattern in the text, or nothing when no candidate is within the
    // threshold. A text equal to the pattern scores 0.
    std::optional<double> match(const Pattern &pattern, QStringView text) const;
    std::optional<double> match(QStringView pattern, QStringView text) const {
        return match(prepare(pattern), text);
    }

    // Searches every entry of the index, which must come from a matcher with the same case rule.
    // An entry's score is the average over its matching texts of each score times (1 - weight);
    // a weight of 1 counts as 1 and a perfect match under it as 0.001; absent texts are skipped
    // and an entry without a matching text is left out. Results come best first, equal scores in
    // the index's order. An empty text gives none.
    QList<FuzzyResult> search(QStringView text, const Index &index) const;

private:
    struct EntryScore {
        double total = 0.0;
        int matched = 0;
        void add(std::optional<double> score, double weight) {
            if (!score)
                return;
            const double factor = weight == 1.0 ? 1.0 : 1.0 - weight;
            total += (*score == 0.0 && factor == 1.0) ? 0.001 : *score * factor;
            ++matched;
        }
        std::optional<double> result() const {
            if (matched == 0)
                return std::nullopt;
            return total / matched;
        }
    };
    struct Scratch {
        std::vector<quint64> rd;
        std::vector<quint64> last;
    };

    static char16_t fold(char16_t c, bool caseSensitive);
    static void sortResults(QList<FuzzyResult> &results);
    double score(qsizetype errors, qsizetype start, qsizetype patternLength,
                 qsizetype location) const;
    // What a search that allows no error needs of the pattern and the options.
    struct ExactPlan {
        const char16_t *pattern = nullptr;
        qsizetype length = 0;
        qsizetype location = 0;
        qsizetype distance = 0;
        qint64 reach = 0;
        double threshold = 0.0;
        std::array<double, 64> byProximity{}; // the scores of the nearest offsets
    };
    ExactPlan exactPlan(const Pattern &pattern) const;
    static std::optional<double> matchExactly(const ExactPlan &plan, const char16_t *text,
                                              qsizetype n);
    std::optional<double> matchFolded(const Pattern &pattern, const char16_t *text, qsizetype n,
                                      Scratch &scratch) const;

    Options m_options;
};
