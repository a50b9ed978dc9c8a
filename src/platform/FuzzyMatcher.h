#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

// One searchable property of an entry: its text (absent when the entry lacks it) and its weight.
struct FuzzyProperty {
    std::optional<QStringView> text;
    double weight = 1.0;
};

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
            return c < m_ascii.size() ? m_ascii[c] : m_other.value(c, 0);
        }

        QString m_text; // folded when case-insensitive
        std::array<quint64, 128> m_ascii{};
        QHash<char16_t, quint64> m_other;
    };

    explicit FuzzyMatcher(Options options);

    const Options &options() const { return m_options; }

    // Patterns longer than the maximum length are matched on their first maxPatternLength
    // characters: the bit masks hold one bit per pattern character.
    Pattern prepare(QStringView text) const;

    // The best score of the pattern in the text, or nothing when no candidate is within the
    // threshold. A text equal to the pattern scores 0.
    std::optional<double> match(const Pattern &pattern, QStringView text) const;
    std::optional<double> match(QStringView pattern, QStringView text) const {
        return match(prepare(pattern), text);
    }

    // An entry's score: the average over its matching properties of each score times
    // (1 - weight); a weight of 1 counts as 1 and a perfect match under it as 0.001. Absent
    // properties are skipped; an entry without a matching property gives nothing.
    template<typename Properties>
    std::optional<double> matchEntry(const Pattern &pattern, const Properties &properties) const {
        double total = 0.0;
        int matched = 0;
        for (const FuzzyProperty &property : properties) {
            if (!property.text)
                continue;
            const std::optional<double> score = match(pattern, *property.text);
            if (!score)
                continue;
            const double weight = property.weight == 1.0 ? 1.0 : 1.0 - property.weight;
            total += (*score == 0.0 && weight == 1.0) ? 0.001 : *score * weight;
            ++matched;
        }
        if (matched == 0)
            return std::nullopt;
        return total / matched;
    }

    // Searches every entry of the range; `propertiesOf(entry)` gives the entry's properties.
    // Results come best first, equal scores in the order of the range. An empty text gives none.
    template<typename Range, typename PropertiesOf>
    QList<FuzzyResult> search(QStringView text, const Range &entries,
                              PropertiesOf &&propertiesOf) const {
        QList<FuzzyResult> results;
        const Pattern pattern = prepare(text);
        if (pattern.isEmpty())
            return results;
        qsizetype index = 0;
        for (const auto &entry : entries) {
            if (const std::optional<double> score = matchEntry(pattern, propertiesOf(entry)))
                results.append({index, *score});
            ++index;
        }
        std::stable_sort(
            results.begin(), results.end(),
            [](const FuzzyResult &a, const FuzzyResult &b) { return a.score < b.score; });
        return results;
    }

private:
    char16_t fold(char16_t c) const;
    double score(qsizetype errors, qsizetype start, qsizetype patternLength,
                 qsizetype location) const;

    Options m_options;
};
