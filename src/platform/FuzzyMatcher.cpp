#include "platform/FuzzyMatcher.h"

#include <QChar>
#include <QVarLengthArray>

#include <cstdlib>
#include <cstring>
#include <limits>

FuzzyMatcher::FuzzyMatcher(Options options)
    : m_options(options) {
    m_options.maxPatternLength = std::clamp<qsizetype>(m_options.maxPatternLength, 1, 64);
    m_options.distance = std::max<qsizetype>(m_options.distance, 0);
    m_options.location = std::max<qsizetype>(m_options.location, 0);
}

char16_t FuzzyMatcher::fold(char16_t c, bool caseSensitive) {
    if (caseSensitive)
        return c;
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 0x20) : c;
    return QChar(c).toCaseFolded().unicode();
}

QString FuzzyMatcher::fold(QStringView text) const {
    QString folded(text.size(), Qt::Uninitialized);
    QChar *out = folded.data();
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = QChar(fold(text.at(i).unicode(), m_options.caseSensitive));
    return folded;
}

namespace {

double scoreOf(qsizetype distance, qsizetype errors, qsizetype start, qsizetype patternLength,
               qsizetype location) {
    const double accuracy = double(errors) / double(patternLength);
    const qsizetype proximity = std::abs(location - start);
    if (distance == 0)
        return proximity == 0 ? accuracy : 1.0;
    return accuracy + double(proximity) / double(distance);
}

} // namespace

// The threshold allows no error: the Bitap's one level finds the exact occurrences that start
// within the reach of the location (and end in the text), and its score is the nearest one's.
inline std::optional<double> FuzzyMatcher::matchExactly(const ExactPlan &plan, const char16_t *text,
                                                        qsizetype n) {
    const qsizetype m = plan.length;
    if (n < m)
        return std::nullopt;
    if (n == m && std::equal(text, text + n, plan.pattern))
        return 0.0;
    const qsizetype location = std::min(plan.location, n);
    const qsizetype binMid = plan.reach >= m + n ? m + n : std::max<qint64>(plan.reach, 0);
    const qsizetype first = std::max<qsizetype>(0, location - binMid);
    const qsizetype last = std::min(location + binMid, n - m);
    const char16_t head = plan.pattern[0];
    qsizetype nearest = -1;
    for (qsizetype x = first; x <= last; ++x) {
        if (text[x] != head || !std::equal(text + x + 1, text + x + m, plan.pattern + 1))
            continue;
        if (nearest < 0 || std::abs(x - location) < std::abs(nearest - location))
            nearest = x;
        if (x >= location)
            break; // later starts are farther
    }
    if (nearest < 0)
        return std::nullopt;
    const qsizetype proximity = std::abs(nearest - location);
    const double candidate = proximity < qsizetype(plan.byProximity.size())
                                 ? plan.byProximity[size_t(proximity)]
                                 : scoreOf(plan.distance, 0, nearest, m, location);
    if (candidate <= plan.threshold)
        return candidate;
    return std::nullopt;
}

FuzzyMatcher::ExactPlan FuzzyMatcher::exactPlan(const Pattern &pattern) const {
    ExactPlan plan;
    plan.pattern = pattern.m_folded.data();
    plan.length = pattern.length();
    plan.location = m_options.location;
    plan.distance = m_options.distance;
    plan.reach = pattern.m_reach[0];
    plan.threshold = m_options.threshold;
    for (size_t proximity = 0; proximity < plan.byProximity.size(); ++proximity)
        plan.byProximity[proximity] = score(0, qsizetype(proximity), plan.length, 0);
    return plan;
}

double FuzzyMatcher::score(qsizetype errors, qsizetype start, qsizetype patternLength,
                           qsizetype location) const {
    return scoreOf(m_options.distance, errors, start, patternLength, location);
}

FuzzyMatcher::Pattern FuzzyMatcher::prepare(QStringView text) const {
    Pattern pattern;
    qsizetype length = std::min(text.size(), m_options.maxPatternLength);
    // Never cut a surrogate pair in half.
    if (length < text.size() && length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    pattern.m_text = fold(text.first(length));
    for (const QChar c : std::as_const(pattern.m_text))
        pattern.m_folded.push_back(c.unicode());
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = pattern.m_text.at(i).unicode();
        const quint64 bit = quint64(1) << (length - 1 - i);
        if (c < pattern.m_ascii.size()) {
            pattern.m_ascii[c] |= bit;
            continue;
        }
        const auto known = std::find_if(pattern.m_other.begin(), pattern.m_other.end(),
                                        [c](const auto &entry) { return entry.first == c; });
        if (known != pattern.m_other.end())
            known->second |= bit;
        else
            pattern.m_other.emplace_back(c, bit);
    }

    // What the threshold allows while nothing is found: a candidate with e errors scores at least
    // e / length, so only the levels up to the first one whose next level cannot score within the
    // threshold even at the location itself are searched; at each level the score grows with the
    // offset from the location, so the widest offset within the threshold bounds the window.
    const double threshold = m_options.threshold;
    for (qsizetype errors = 0; errors < length; ++errors) {
        qint64 low = -1; // the widest offset known to score within the threshold
        qint64 high = std::numeric_limits<qint64>::max() / 4;
        if (score(errors, high, length, 0) <= threshold) {
            low = high;
        } else {
            while (high - low > 1) {
                const qint64 middle = low + (high - low) / 2;
                if (score(errors, middle, length, 0) <= threshold)
                    low = middle;
                else
                    high = middle;
            }
        }
        pattern.m_reach[size_t(errors)] = low;
        pattern.m_levels = errors + 1;
        if (score(errors + 1, 0, length, 0) > threshold)
            break;
    }
    return pattern;
}

std::optional<double> FuzzyMatcher::match(const Pattern &pattern, QStringView text) const {
    QVarLengthArray<char16_t, 256> folded(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        folded[i] = fold(text.at(i).unicode(), m_options.caseSensitive);
    Scratch scratch;
    return matchFolded(pattern, folded.constData(), folded.size(), scratch);
}

std::optional<double> FuzzyMatcher::matchFolded(const Pattern &pattern, const char16_t *text,
                                                qsizetype n, Scratch &scratch) const {
    const qsizetype m = pattern.length();
    if (m == 0)
        return std::nullopt;
    if (n == m && std::equal(text, text + n, pattern.m_text.cbegin(),
                             [](char16_t a, QChar b) { return a == b.unicode(); }))
        return 0.0;

    const qsizetype location = std::min(m_options.location, n);
    // A candidate with e errors still matches m - e pattern characters to text characters.
    if (n < m - (pattern.m_levels - 1))
        return std::nullopt;
    if (pattern.m_levels == 1)
        return matchExactly(exactPlan(pattern), text, n);

    const quint64 matchBit = quint64(1) << (m - 1);
    double best = m_options.threshold;
    bool found = false;

    // The scan runs right to left, so a bit set at position j says the whole pattern matched
    // starting at j - 1. rd[j] are this error level's states, last[j] the previous level's;
    // states outside a level's window are zero.
    qsizetype binMax = m + n;
    for (qsizetype errors = 0; errors < m; ++errors) {
        qsizetype binMid = 0;
        if (!found) {
            const qint64 reach = pattern.m_reach[size_t(errors)];
            binMid = reach >= binMax ? binMax : std::max<qint64>(reach, 0);
        } else {
            // The widest offset from the location that can still beat the best score.
            qsizetype binMin = 0;
            binMid = binMax;
            while (binMin < binMid) {
                if (score(errors, location + binMid, m, location) <= best)
                    binMin = binMid;
                else
                    binMax = binMid;
                binMid = (binMax - binMin) / 2 + binMin;
            }
        }
        binMax = binMid;

        const qsizetype windowStart = std::max<qsizetype>(1, location - binMid + 1);
        qsizetype start = windowStart;
        const qsizetype finish = std::min(location + binMid, n) + m;
        const bool lastLevel = found ? score(errors + 1, location, m, location) > best
                                     : errors + 1 >= pattern.m_levels;
        // The states of a level are kept only when another level reads them (a lower best score
        // found during the scan only makes the next level less reachable).
        const bool keep = !lastLevel;
        if (keep) {
            if (scratch.rd.size() < size_t(finish + 2))
                scratch.rd.resize(size_t(finish + 2));
            std::fill(scratch.rd.begin() + windowStart, scratch.rd.begin() + finish + 2, 0);
            scratch.rd[size_t(finish + 1)] = (quint64(1) << errors) - 1;
        }
        quint64 *rd = scratch.rd.data();
        const quint64 *last = scratch.last.data();

        // Past the end of the text no character matches: a level without errors is all zero
        // there, so its scan starts at the text's end.
        qsizetype j = finish;
        quint64 previous = (quint64(1) << errors) - 1;
        if (errors == 0 && j > n) {
            j = n;
            previous = 0;
        }
        for (; j >= start; --j) {
            const qsizetype at = j - 1;
            const quint64 charMatch = at < n ? pattern.maskOf(text[at]) : 0;
            quint64 state = ((previous << 1) | 1) & charMatch;
            if (errors > 0)
                state |= (((last[j + 1] | last[j]) << 1) | 1) | last[j + 1];
            previous = state;
            if (keep)
                rd[j] = state;
            if (state & matchBit) {
                const double candidate = score(errors, at, m, location);
                if (candidate <= best) {
                    best = candidate;
                    found = true;
                    if (at > location)
                        start = std::max<qsizetype>(1, 2 * location - at);
                    else
                        break;
                }
            }
        }
        // One more error cannot beat the best score even at the location itself.
        if (score(errors + 1, location, m, location) > best)
            break;
        std::swap(scratch.last, scratch.rd);
    }
    if (!found)
        return std::nullopt;
    return best;
}

void FuzzyMatcher::sortResults(QList<FuzzyResult> &results) {
    // Scores take few distinct values: a stable counting sort over them when they do. Distinct
    // scores are told apart by their bits (scores are never -0 or NaN).
    constexpr int fewScores = 64;
    constexpr int tableSize = 256;
    struct Slot {
        quint64 bits = 0;
        int bucket = -1;
    };
    std::array<Slot, tableSize> table{};
    std::array<double, fewScores> scores{};
    int distinct = 0;
    std::vector<quint8> bucketOf(size_t(results.size()));
    for (qsizetype r = 0; r < results.size(); ++r) {
        const double score = results.at(r).score;
        quint64 bits = 0;
        std::memcpy(&bits, &score, sizeof bits);
        auto slot = size_t((bits * 0x9E3779B97F4A7C15ull) >> 56);
        while (table[slot].bucket >= 0 && table[slot].bits != bits)
            slot = (slot + 1) % tableSize;
        if (table[slot].bucket < 0) {
            if (distinct == fewScores) {
                std::stable_sort(
                    results.begin(), results.end(),
                    [](const FuzzyResult &a, const FuzzyResult &b) { return a.score < b.score; });
                return;
            }
            table[slot] = {bits, distinct};
            scores[size_t(distinct++)] = score;
        }
        bucketOf[size_t(r)] = quint8(table[slot].bucket);
    }
    if (distinct < 2)
        return;
    // Each bucket's place among the sorted scores, then where its results start.
    std::array<int, fewScores> order{};
    for (int b = 0; b < distinct; ++b)
        order[size_t(b)] = b;
    std::sort(order.begin(), order.begin() + distinct,
              [&](int a, int b) { return scores[size_t(a)] < scores[size_t(b)]; });
    std::array<qsizetype, fewScores> count{};
    for (const quint8 bucket : bucketOf)
        ++count[bucket];
    std::array<qsizetype, fewScores> next{};
    qsizetype position = 0;
    for (int rank = 0; rank < distinct; ++rank) {
        next[size_t(order[size_t(rank)])] = position;
        position += count[size_t(order[size_t(rank)])];
    }
    QList<FuzzyResult> sorted(results.size());
    for (qsizetype r = 0; r < results.size(); ++r)
        sorted[next[bucketOf[size_t(r)]]++] = results.at(r);
    results = std::move(sorted);
}

QList<FuzzyResult> FuzzyMatcher::search(QStringView text, const Index &index) const {
    QList<FuzzyResult> results;
    const Pattern pattern = prepare(text);
    if (pattern.isEmpty() || index.m_weights.isEmpty())
        return results;
    Q_ASSERT(index.m_caseSensitive == m_options.caseSensitive);
    Scratch scratch;
    scratch.rd.resize(size_t(index.m_longest + pattern.length() + 2));
    scratch.last.resize(scratch.rd.size());
    const qsizetype properties = index.m_weights.size();
    const char16_t *characters = index.m_characters.data();
    const Index::Text *texts = index.m_texts.data();
    const quint16 *longest = index.m_entryLongest.data();
    const qsizetype entries = index.size();
    // No text shorter than this can hold a candidate within the threshold.
    const qsizetype shortest = pattern.length() - (pattern.m_levels - 1);
    const auto scan = [&](const auto &matchText) {
        for (qsizetype entry = 0; entry < entries; ++entry) {
            if (longest[entry] < shortest)
                continue;
            EntryScore score;
            for (qsizetype p = 0; p < properties; ++p) {
                const Index::Text &t = texts[entry * properties + p];
                if (t.length == Index::absent || qsizetype(t.length) < shortest)
                    continue;
                score.add(matchText(characters + t.offset, qsizetype(t.length)),
                          index.m_weights.at(p));
            }
            if (const std::optional<double> result = score.result())
                results.append({entry, *result});
        }
    };
    if (pattern.m_levels == 1) {
        const ExactPlan plan = exactPlan(pattern);
        // Exact occurrences must start within the reach of the location. When every possible
        // start lies among the first characters of the texts, an entry whose first characters
        // hold no first character of the pattern has nothing to find.
        const qsizetype farthestStart = plan.reach >= qsizetype(Index::headLength)
                                            ? qsizetype(Index::headLength)
                                            : m_options.location + std::max<qint64>(plan.reach, 0);
        if (farthestStart < qsizetype(Index::headLength)) {
            const quint64 head = Index::headBit(plan.pattern[0]);
            const quint64 *heads = index.m_entryHeads.data();
            for (qsizetype entry = 0; entry < entries; ++entry) {
                if (!(heads[entry] & head) || longest[entry] < shortest)
                    continue;
                EntryScore score;
                for (qsizetype p = 0; p < properties; ++p) {
                    const Index::Text &t = texts[entry * properties + p];
                    if (t.length == Index::absent || qsizetype(t.length) < shortest)
                        continue;
                    score.add(matchExactly(plan, characters + t.offset, qsizetype(t.length)),
                              index.m_weights.at(p));
                }
                if (const std::optional<double> result = score.result())
                    results.append({entry, *result});
            }
        } else {
            scan([&plan](const char16_t *t, qsizetype n) { return matchExactly(plan, t, n); });
        }
    } else {
        scan([&](const char16_t *t, qsizetype n) { return matchFolded(pattern, t, n, scratch); });
    }
    sortResults(results);
    return results;
}

FuzzyMatcher::Index::Index(const FuzzyMatcher &matcher, QList<double> weights)
    : m_caseSensitive(matcher.options().caseSensitive)
    , m_weights(std::move(weights)) {}

void FuzzyMatcher::Index::append(std::initializer_list<std::optional<QStringView>> texts) {
    Q_ASSERT(qsizetype(texts.size()) == m_weights.size());
    qsizetype entryLongest = 0;
    quint64 heads = 0;
    for (const std::optional<QStringView> &text : texts) {
        if (!text) {
            m_texts.push_back({0, absent});
            continue;
        }
        m_texts.push_back({quint32(m_characters.size()), quint32(text->size())});
        for (const QChar c : *text)
            m_characters.push_back(fold(c.unicode(), m_caseSensitive));
        const qsizetype headEnd = std::min(text->size(), qsizetype(headLength));
        for (qsizetype i = 0; i < headEnd; ++i)
            heads |= headBit(m_characters[m_characters.size() - size_t(text->size() - i)]);
        m_longest = std::max(m_longest, text->size());
        entryLongest = std::max(entryLongest, text->size());
    }
    m_entryLongest.push_back(quint16(std::min<qsizetype>(entryLongest, UINT16_MAX)));
    m_entryHeads.push_back(heads);
}

void FuzzyMatcher::Index::reserve(qsizetype entries, qsizetype characters) {
    m_texts.reserve(size_t(entries * m_weights.size()));
    m_entryLongest.reserve(size_t(entries));
    m_entryHeads.reserve(size_t(entries));
    m_characters.reserve(size_t(characters));
}

void FuzzyMatcher::Index::squeeze() {
    m_texts.shrink_to_fit();
    m_entryLongest.shrink_to_fit();
    m_entryHeads.shrink_to_fit();
    m_characters.shrink_to_fit();
}

qsizetype FuzzyMatcher::Index::byteSize() const {
    const size_t bytes =
        m_texts.capacity() * sizeof(Text) + m_entryLongest.capacity() * sizeof(quint16) +
        m_entryHeads.capacity() * sizeof(quint64) + m_characters.capacity() * sizeof(char16_t);
    return qsizetype(bytes);
}
