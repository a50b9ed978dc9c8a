#include "platform/NumberFormatter.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// Splits a shortest round-trip form ("1.2345e-05") into its digits and the position of the
// decimal point: value = 0.DIGITS * 10^pointPosition.
template<typename Float>
void shortestDigits(Float value, QByteArray &digits, int &pointPosition) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string_view text(buffer, size_t(result.ptr - buffer));
    const size_t e = text.find('e');
    const std::string_view mantissa = text.substr(0, e);
    const int exponent = std::stoi(std::string(text.substr(e + 1)));
    digits.clear();
    for (const char c : mantissa) {
        if (c >= '0' && c <= '9')
            digits.append(c);
    }
    pointPosition = exponent + 1;
}

// How a locale groups the digits of a whole number: the size of the group next to the decimal
// point, the size of every group further left (3 and 3 mostly, 3 and 2 in India), and the fewest
// digits a number needs before it is grouped at all (2 in some locales: 1234 but 12 345).
struct Grouping {
    int first = 3;
    int higher = 3;
    int minimumDigits = 1;
};

// Read from how the locale writes sample numbers; Qt keeps the sizes to itself. Main thread only,
// like every caller.
Grouping groupingOf(const QLocale &locale) {
    static QHash<QString, Grouping> known;
    const QString key = locale.bcp47Name() + QLatin1Char('|') + locale.name();
    const auto it = known.constFind(key);
    if (it != known.cend())
        return *it;
    QLocale plain = locale;
    plain.setNumberOptions(plain.numberOptions() & ~QLocale::OmitGroupSeparator);
    const QString separator = plain.groupSeparator();
    // Sizes of the groups from the right of a written number.
    const auto groups = [&](qlonglong n) {
        QList<int> sizes;
        const QString text = plain.toString(n);
        if (separator.isEmpty())
            return sizes;
        const QStringList parts = text.split(separator);
        for (qsizetype i = parts.size() - 1; i > 0; --i)
            sizes.append(int(parts.at(i).size()));
        return sizes;
    };
    Grouping grouping;
    const QList<int> sizes = groups(1234567890123LL);
    if (!sizes.isEmpty() && sizes.first() > 0)
        grouping.first = sizes.first();
    if (sizes.size() > 1 && sizes.at(1) > 0)
        grouping.higher = sizes.at(1);
    // The fewest digits of a grouped number: one more than the first group's, unless a number
    // one digit longer is still written without a separator.
    const int shortest = grouping.first + 1;
    if (shortest < 18 && groups(qlonglong(std::pow(10.0, shortest - 1))).isEmpty())
        grouping.minimumDigits = 2;
    known.insert(key, grouping);
    return grouping;
}

} // namespace

void NumberFormatter::setMinimumFractionDigits(int digits) {
    m_minimumFractionDigits = std::clamp(digits, 0, 30);
    if (m_maximumFractionDigits < m_minimumFractionDigits)
        m_maximumFractionDigits = m_minimumFractionDigits;
}

void NumberFormatter::setMaximumFractionDigits(int digits) {
    m_maximumFractionDigits = std::clamp(digits, 0, 30);
    if (m_minimumFractionDigits > m_maximumFractionDigits)
        m_minimumFractionDigits = m_maximumFractionDigits;
}

QString NumberFormatter::format(double value) const {
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value < 0 ? locale().negativeSign() + QStringLiteral("∞") : QStringLiteral("∞");
    QByteArray digits;
    int point = 0;
    shortestDigits(std::fabs(value), digits, point);
    return formatDecimal(std::signbit(value), digits, point);
}

QString NumberFormatter::format(float value) const {
    if (std::isnan(value) || std::isinf(value))
        return format(double(value));
    QByteArray digits;
    int point = 0;
    shortestDigits(std::fabs(value), digits, point);
    return formatDecimal(std::signbit(value), digits, point);
}

QString NumberFormatter::formatDecimal(bool negative, QByteArray digits, int point) const {
    // Integer and fraction digits as decimal texts.
    QByteArray integer;
    QByteArray fraction;
    if (point <= 0) {
        integer = "0";
        fraction = QByteArray(-point, '0') + digits;
    } else if (point >= digits.size()) {
        integer = digits + QByteArray(point - digits.size(), '0');
    } else {
        integer = digits.left(point);
        fraction = digits.mid(point);
    }

    // Round half up (away from zero on the magnitude) to the maximum fraction digits.
    if (fraction.size() > m_maximumFractionDigits) {
        const bool roundUp = fraction.at(m_maximumFractionDigits) >= '5';
        fraction.truncate(m_maximumFractionDigits);
        if (roundUp) {
            QByteArray all = integer + fraction;
            int i = int(all.size()) - 1;
            for (; i >= 0; --i) {
                if (all[i] == '9') {
                    all[i] = '0';
                } else {
                    all[i] = char(all[i] + 1);
                    break;
                }
            }
            if (i < 0)
                all.prepend('1');
            integer = all.left(all.size() - fraction.size());
            fraction = all.right(fraction.size());
        }
    }
    // Drop trailing zeros down to the minimum, pad up to it.
    while (fraction.size() > m_minimumFractionDigits && fraction.endsWith('0'))
        fraction.chop(1);
    if (fraction.size() < m_minimumFractionDigits)
        fraction.append(QByteArray(m_minimumFractionDigits - fraction.size(), '0'));
    while (integer.size() > 1 && integer.startsWith('0'))
        integer.remove(0, 1);

    const QByteArray allDigits = integer + fraction;
    const bool isZero =
        std::all_of(allDigits.cbegin(), allDigits.cend(), [](char c) { return c == '0'; });

    const QLocale loc = locale();
    QString out;
    if (negative && !isZero)
        out += loc.negativeSign();
    const bool grouping = !(loc.numberOptions() & QLocale::OmitGroupSeparator);
    const QString group = loc.groupSeparator();
    const QString zero = loc.zeroDigit();
    const auto localDigit = [&](char c) {
        return zero == QLatin1String("0") ? QString(QLatin1Char(c))
                                          : QString(QChar(zero.at(0).unicode() + (c - '0')));
    };
    const Grouping sizes = groupingOf(loc);
    const int length = int(integer.size());
    const bool grouped = grouping && length >= sizes.first + sizes.minimumDigits;
    for (int i = 0; i < length; ++i) {
        // Digits to the right of this one, within the whole part.
        const int right = length - i;
        if (grouped && i > 0 &&
            (right == sizes.first ||
             (right > sizes.first && (right - sizes.first) % sizes.higher == 0)))
            out += group;
        out += localDigit(integer.at(i));
    }
    if (!fraction.isEmpty()) {
        out += loc.decimalPoint();
        for (const char c : fraction)
            out += localDigit(c);
    }
    return out;
}
