/*
 * Scores approximate matches with a straightforward Bitap search, where lower scores are better,
 * and averages those scores over each entry's texts for a weighted search. match() clamps the
 * options, folds the pattern and builds one bit mask per character. Then, for each error count
 * from zero upward, it binary-searches how far from the expected location a match could still beat
 * the best score, and scans that window right to left. search() calls match() once per text and
 * sorts entries by their average, smallest first.
 */
#include "ReferenceBitap.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <vector>

namespace ReferenceBitap {

namespace {

// Folds one UTF-16 unit at a time, so pattern and text are compared on the same folded values
// unless the options ask for case.
char16_t fold(const FuzzyMatcher::Options &options, char16_t c) {
    if (options.caseSensitive)
        return c;
    return QChar(c).toCaseFolded().unicode();
}

// Errors per pattern character plus distance from the expected location per unit of distance. For
// example, 1 error in a 4-character pattern found 10 away with distance 100 scores 0.25 + 0.1 =
// 0.35. With distance 0, any match away from the location scores 1.0.
double score(const FuzzyMatcher::Options &options, qsizetype errors, qsizetype start,
             qsizetype patternLength, qsizetype location) {
    const double accuracy = double(errors) / double(patternLength);
    const qsizetype proximity = std::abs(location - start);
    if (options.distance == 0)
        return proximity == 0 ? accuracy : 1.0;
    return accuracy + double(proximity) / double(options.distance);
}

} // namespace

std::optional<double> match(const FuzzyMatcher::Options &given, QStringView patternText,
                            QStringView text) {
    FuzzyMatcher::Options options = given;
    // The masks are 64-bit, so at most 64 pattern characters take part; a negative distance or
    // location counts as 0.
    options.maxPatternLength = std::clamp<qsizetype>(options.maxPatternLength, 1, 64);
    options.distance = std::max<qsizetype>(options.distance, 0);
    options.location = std::max<qsizetype>(options.location, 0);

    qsizetype m = std::min(patternText.size(), options.maxPatternLength);
    // A cut that would end on a high surrogate drops it too, so the pattern never ends in half a
    // character.
    if (m < patternText.size() && m > 0 && patternText.at(m - 1).isHighSurrogate())
        --m;
    if (m == 0)
        return std::nullopt;
    std::u16string pattern;
    for (qsizetype i = 0; i < m; ++i)
        pattern.push_back(fold(options, patternText.at(i).unicode()));
    std::map<char16_t, quint64> masks;
    for (qsizetype i = 0; i < m; ++i)
        masks[pattern[size_t(i)]] |= quint64(1) << (m - 1 - i);
    const auto maskOf = [&](char16_t c) {
        const auto it = masks.find(c);
        return it == masks.end() ? quint64(0) : it->second;
    };

    const qsizetype n = text.size();
    // A text equal to the folded pattern scores a perfect 0 without any search.
    if (n == m) {
        bool equal = true;
        for (qsizetype i = 0; i < n; ++i)
            equal = equal && fold(options, text.at(i).unicode()) == pattern[size_t(i)];
        if (equal)
            return 0.0;
    }

    const qsizetype location = std::min(options.location, n);
    const quint64 matchBit = quint64(1) << (m - 1);
    double best = options.threshold;
    bool found = false;
    std::vector<quint64> last;
    qsizetype binMax = m + n;
    for (qsizetype errors = 0; errors < m; ++errors) {
        qsizetype binMin = 0;
        qsizetype binMid = binMax;
        // Finds the largest distance from location at which a match with this many errors could
        // still score no worse than the best so far; binMax carries over, since more errors never
        // widen the window.
        while (binMin < binMid) {
            if (score(options, errors, location + binMid, m, location) <= best)
                binMin = binMid;
            else
                binMax = binMid;
            binMid = (binMax - binMin) / 2 + binMin;
        }
        binMax = binMid;

        qsizetype start = std::max<qsizetype>(1, location - binMid + 1);
        // The window spans binMid on either side of location (one-based in j) and is extended m to
        // the right; rd has room for index finish + 1, the seed entry.
        const qsizetype finish = std::min(location + binMid, n) + m;
        std::vector<quint64> rd(size_t(finish + 2), 0);
        // Seeding the low `errors` bits lets that many leading pattern characters count as already
        // consumed by errors.
        rd[size_t(finish + 1)] = (quint64(1) << errors) - 1;
        for (qsizetype j = finish; j >= start; --j) {
            const qsizetype at = j - 1;
            const quint64 charMatch = at < n ? maskOf(fold(options, text.at(at).unicode())) : 0;
            // Shifts in the state from the next position and keeps only bits whose pattern
            // character equals this text character.
            quint64 state = ((rd[size_t(j + 1)] << 1) | 1) & charMatch;
            if (errors > 0)
                state |= (((last[size_t(j + 1)] | last[size_t(j)]) << 1) | 1) | last[size_t(j + 1)];
            rd[size_t(j)] = state;
            // The top bit means the whole pattern has matched, starting at index at.
            if (state & matchBit) {
                const double candidate = score(options, errors, at, m, location);
                if (candidate <= best) {
                    best = candidate;
                    found = true;
                    // A match right of location moves the scan's left end to the mirror point,
                    // since anything farther left would be farther away. A match at or left of
                    // location cannot be bettered further left, so the scan stops.
                    if (at > location)
                        start = std::max<qsizetype>(1, 2 * location - at);
                    else
                        break;
                }
            }
        }
        // Stops once even a match at the exact location, with one more error, would score worse
        // than the best.
        if (score(options, errors + 1, location, m, location) > best)
            break;
        last = std::move(rd);
    }
    if (!found)
        return std::nullopt;
    return best;
}

QList<FuzzyResult> search(const FuzzyMatcher::Options &options, QStringView pattern,
                          const QList<Entry> &entries, const QList<double> &weights) {
    QList<FuzzyResult> results;
    if (pattern.isEmpty() || weights.isEmpty())
        return results;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        double total = 0.0;
        int matched = 0;
        for (qsizetype p = 0; p < weights.size(); ++p) {
            // Texts are looked up by weight index, so each entry needs at least as many texts as
            // there are weights.
            const std::optional<QString> &text = entries.at(i).at(p);
            if (!text)
                continue;
            const std::optional<double> score = match(options, pattern, *text);
            if (!score)
                continue;
            // For example, a weight of 0.75 multiplies the score by 0.25.
            const double weight = weights.at(p) == 1.0 ? 1.0 : 1.0 - weights.at(p);
            total += (*score == 0.0 && weight == 1.0) ? 0.001 : *score * weight;
            ++matched;
        }
        if (matched > 0)
            results.append({i, total / matched});
    }
    std::stable_sort(results.begin(), results.end(),
                     [](const FuzzyResult &a, const FuzzyResult &b) { return a.score < b.score; });
    return results;
}

} // namespace ReferenceBitap
