#include "platform/FuzzyMatcher.h"

#include <QChar>
#include <QVarLengthArray>

#include <cstdlib>

FuzzyMatcher::FuzzyMatcher(Options options)
    : m_options(options) {
    m_options.maxPatternLength = std::clamp<qsizetype>(m_options.maxPatternLength, 1, 64);
    m_options.distance = std::max<qsizetype>(m_options.distance, 0);
    m_options.location = std::max<qsizetype>(m_options.location, 0);
}

char16_t FuzzyMatcher::fold(char16_t c) const {
    if (m_options.caseSensitive)
        return c;
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c + 0x20) : c;
    return QChar(c).toCaseFolded().unicode();
}

double FuzzyMatcher::score(qsizetype errors, qsizetype start, qsizetype patternLength,
                           qsizetype location) const {
    const double accuracy = double(errors) / double(patternLength);
    const qsizetype proximity = std::abs(location - start);
    if (m_options.distance == 0)
        return proximity == 0 ? accuracy : 1.0;
    return accuracy + double(proximity) / double(m_options.distance);
}

FuzzyMatcher::Pattern FuzzyMatcher::prepare(QStringView text) const {
    Pattern pattern;
    qsizetype length = std::min(text.size(), m_options.maxPatternLength);
    // Never cut a surrogate pair in half.
    if (length < text.size() && length > 0 && text.at(length - 1).isHighSurrogate())
        --length;
    pattern.m_text.reserve(length);
    for (qsizetype i = 0; i < length; ++i)
        pattern.m_text.append(QChar(fold(text.at(i).unicode())));
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = pattern.m_text.at(i).unicode();
        const quint64 bit = quint64(1) << (length - 1 - i);
        if (c < pattern.m_ascii.size())
            pattern.m_ascii[c] |= bit;
        else
            pattern.m_other[c] |= bit;
    }
    return pattern;
}

std::optional<double> FuzzyMatcher::match(const Pattern &pattern, QStringView text) const {
    const qsizetype m = pattern.length();
    const qsizetype n = text.size();
    if (m == 0)
        return std::nullopt;

    if (n == m) {
        bool equal = true;
        for (qsizetype i = 0; i < n && equal; ++i)
            equal = fold(text.at(i).unicode()) == pattern.m_text.at(i).unicode();
        if (equal)
            return 0.0;
    }

    const qsizetype location = std::min(m_options.location, n);
    const quint64 matchBit = quint64(1) << (m - 1);
    double best = m_options.threshold;
    bool found = false;

    // The scan runs right to left, so a bit set at position j says the whole pattern matched
    // starting at j - 1. rd[j] are this error level's states, last[j] the previous level's.
    QVarLengthArray<quint64, 128> rd;
    QVarLengthArray<quint64, 128> last;
    qsizetype binMax = m + n;
    for (qsizetype errors = 0; errors < m; ++errors) {
        // The widest offset from the location that can still beat the best score at this level.
        qsizetype binMin = 0;
        qsizetype binMid = binMax;
        while (binMin < binMid) {
            if (score(errors, location + binMid, m, location) <= best)
                binMin = binMid;
            else
                binMax = binMid;
            binMid = (binMax - binMin) / 2 + binMin;
        }
        binMax = binMid;

        qsizetype start = std::max<qsizetype>(1, location - binMid + 1);
        const qsizetype finish = std::min(location + binMid, n) + m;
        rd.resize(finish + 2);
        std::fill(rd.begin(), rd.end(), 0);
        rd[finish + 1] = (quint64(1) << errors) - 1;
        for (qsizetype j = finish; j >= start; --j) {
            const qsizetype at = j - 1;
            const quint64 charMatch = at < n ? pattern.maskOf(fold(text.at(at).unicode())) : 0;
            quint64 state = ((rd[j + 1] << 1) | 1) & charMatch;
            if (errors > 0)
                state |= (((last[j + 1] | last[j]) << 1) | 1) | last[j + 1];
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
        std::swap(last, rd);
    }
    if (!found)
        return std::nullopt;
    return best;
}
