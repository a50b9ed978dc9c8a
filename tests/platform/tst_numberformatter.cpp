/*
 * Data-driven tests of NumberFormatter. Each case sets a locale and a fraction-digit range, then
 * compares what format() returns for a double or a float. The rows pin down several rules: ties
 * round up on the shortest decimal form of the value, not on its binary value; carries can add
 * digits and group separators; each locale's own separators and group sizes apply; and a negative
 * value that rounds to zero loses its sign. Other slots check the default digit range, float
 * input, and the texts given for NaN and the infinities.
 */
#include "platform/NumberFormatter.h"

#include <QTest>

class TestNumberFormatter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void format_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("expected");
        // 2.125 is exact in binary, so this is a true tie, and the expected text shows that ties
        // round up.
        QTest::newRow("half up") << 2.125 << 2 << "en_US"
                                 << "2.13";
        // As a double, 1.005 is slightly below 1.005. Expecting 1.01 means rounding works on the
        // shortest decimal text of the value, not on its exact binary value.
        QTest::newRow("half up on shortest form") << 1.005 << 2 << "en_US"
                                                  << "1.01";
        QTest::newRow("below half") << 2.124 << 2 << "en_US"
                                    << "2.12";
        // 9.999 rounded to two places carries through every fraction digit into the integer part,
        // giving 10.00.
        QTest::newRow("carry into integer") << 9.999 << 2 << "en_US"
                                            << "10.00";
        // The carry turns 999999 into 1000000, which gains a digit and a second group separator.
        QTest::newRow("carry adds a digit") << 999999.999 << 2 << "en_US"
                                            << "1,000,000.00";
        QTest::newRow("grouping") << 43250.5 << 2 << "en_US"
                                  << "43,250.50";
        // Eight fraction digits keep 0.00001234 whole, with no switch to exponent form.
        QTest::newRow("small") << 0.00001234 << 8 << "en_US"
                               << "0.00001234";
        // The minimum digit count pads with trailing zeros, so 0.0001 becomes 0.000100.
        QTest::newRow("padded") << 0.0001 << 6 << "en_US"
                                << "0.000100";
        QTest::newRow("zero") << 0.0 << 2 << "en_US"
                              << "0.00";
        QTest::newRow("negative") << -1234.567 << 2 << "en_US"
                                  << "-1,234.57";
        // -0.001 rounds to 0.00, and the text carries no minus sign.
        QTest::newRow("negative rounds to zero") << -0.001 << 2 << "en_US"
                                                 << "0.00";
        QTest::newRow("german separators") << 43250.5 << 2 << "de_DE"
                                           << "43.250,50";
        // fr_FR groups with a narrow no-break space (U+202F) and uses a comma before the fraction.
        // The expected text is built with fromUtf8 so that character survives.
        QTest::newRow("french") << 1234.5 << 2 << "fr_FR" << QString::fromUtf8("1\u202f234,50");
        // 1e15 is exact in a double, so all sixteen integer digits print, with five separators.
        QTest::newRow("large") << 1e15 << 2 << "en_US"
                               << "1,000,000,000,000,000.00";
        // Grouping as the locale writes it, not always by threes.
        QTest::newRow("Indian grouping") << 1234567.5 << 2 << "en_IN"
                                         << "12,34,567.50";
        // en_IN puts three digits in the rightmost group and two in each group after it, so
        // 123456789012 becomes 1,23,45,67,89,012.
        QTest::newRow("Indian grouping, large") << 123456789012.0 << 0 << "en_IN"
                                                << "1,23,45,67,89,012";
        QTest::newRow("Indian grouping, one group") << 1234.0 << 0 << "en_IN"
                                                    << "1,234";
        // es_ES leaves a four-digit integer ungrouped but groups five digits, as the next row
        // shows.
        QTest::newRow("four digits stay whole") << 1234.5 << 2 << "es_ES"
                                                << "1234,50";
        QTest::newRow("five digits are grouped") << 12345.5 << 2 << "es_ES"
                                                 << "12.345,50";
    }
    void format() {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(QString, locale);
        QFETCH(QString, expected);
        NumberFormatter formatter;
        formatter.setLocale(QLocale(locale));
        // Setting the minimum and the maximum to the same count fixes the fraction length exactly.
        formatter.setMinimumFractionDigits(digits);
        formatter.setMaximumFractionDigits(digits);
        QString actual = formatter.format(value);
        QCOMPARE(actual, expected);
    }

    // No range is set here. 1.5 gains a zero to reach two places, 1.123 keeps its three, and
    // 1.123456785 is cut to eight places and rounds up, which implies a default range of two to
    // eight.
    void rangeKeepsSignificantFractionDigits() {
        NumberFormatter formatter;
        formatter.setLocale(QLocale(QStringLiteral("en_US")));
        QCOMPARE(formatter.format(1.5), QStringLiteral("1.50"));
        QCOMPARE(formatter.format(1.123), QStringLiteral("1.123"));
        QCOMPARE(formatter.format(1.123456785), QStringLiteral("1.12345679"));
    }

    // Widened to double, 0.1f is slightly above 0.1. The float overload and the widened double
    // must still give the same eight-digit text.
    void floatUsesItsOwnShortestForm() {
        NumberFormatter formatter;
        formatter.setLocale(QLocale(QStringLiteral("en_US")));
        formatter.setMinimumFractionDigits(8);
        formatter.setMaximumFractionDigits(8);
        QCOMPARE(formatter.format(0.1f), QStringLiteral("0.10000000"));
        QCOMPARE(formatter.format(double(0.1f)), QStringLiteral("0.10000000"));
    }

    // No locale is set here; any non-empty text passes.
    void nonFiniteValuesDoNotCrash() {
        NumberFormatter formatter;
        QVERIFY(!formatter.format(std::numeric_limits<double>::quiet_NaN()).isEmpty());
        QVERIFY(!formatter.format(std::numeric_limits<double>::infinity()).isEmpty());
    }

    // The texts a price shows for values that are not numbers.
    void nonFiniteTexts_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "NaN";
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << "∞";
        QTest::newRow("negative infinity") << -std::numeric_limits<double>::infinity() << "-∞";
    }
    // float(value) keeps NaN and both infinities, so the float overload must give the same texts
    // as the double one.
    void nonFiniteTexts() {
        QFETCH(double, value);
        QFETCH(QString, expected);
        NumberFormatter formatter;
        formatter.setLocale(QLocale(QStringLiteral("en_US")));
        QCOMPARE(formatter.format(value), expected);
        QCOMPARE(formatter.format(float(value)), expected);
    }
};

QTEST_GUILESS_MAIN(TestNumberFormatter)
#include "tst_numberformatter.moc"
