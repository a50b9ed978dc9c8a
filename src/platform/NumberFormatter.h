#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// A currency-style number formatter with an empty currency sign: decimal digits rounded half up
// to between the minimum and maximum fraction digits, grouped and punctuated as the locale
// writes numbers (the user's locale unless one is set).
class NumberFormatter final {
public:
    NumberFormatter() = default;

    int minimumFractionDigits() const { return m_minimumFractionDigits; }
    int maximumFractionDigits() const { return m_maximumFractionDigits; }
    void setMinimumFractionDigits(int digits);
    void setMaximumFractionDigits(int digits);

    void setLocale(const QLocale &locale) { m_locale = locale; }
    QLocale locale() const { return m_locale.value_or(QLocale()); }

    // The value's shortest decimal form decides the rounding, so 2.125 at 2 digits is 2.13.
    QString format(double value) const;
    QString format(float value) const;

private:
    QString formatDecimal(bool negative, const QByteArray &digits, int exponent) const;

    int m_minimumFractionDigits = 2;
    int m_maximumFractionDigits = 8;
    std::optional<QLocale> m_locale;
};
