/*
 * Formats a coin's market price with fraction digits chosen by its size, keeps an initially empty
 * rates table, and finds a currency's symbol by scanning all locales.
 */
#include "app/TemporaryPriceText.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace TemporaryPriceText {

std::optional<QString> displayPrice(Coin &coin) {
    if (!coin.current_price)
        return std::nullopt;
    const float price = *coin.current_price;
    // Example: 0.005 is under 0.01 but not under 0.0001, so it gets 6 digits. Minimum and maximum
    // are both set, so 0.5 prints with four digits, trailing zeros kept.
    int digits = 2;
    if (price < 0.0001f)
        digits = 8;
    else if (price < 0.01f)
        digits = 6;
    else if (price < 1.0f)
        digits = 4;
    if (std::isnan(price))
        digits = 2;
    coin.numberFormatter.setMinimumFractionDigits(digits);
    coin.numberFormatter.setMaximumFractionDigits(digits);
    return coin.numberFormatter.format(price);
}

std::optional<ExchangeRateModel> &ratesModel() {
    // Function-local static: empty until a caller assigns through the returned reference.
    static std::optional<ExchangeRateModel> model;
    return model;
}

QString currencySymbol(const QString &code) {
    QStringList candidates;
    const QList<QLocale> locales =
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    for (const QLocale &locale : locales) {
        if (locale.currencySymbol(QLocale::CurrencyIsoCode) != code)
            continue;
        const QString symbol = locale.currencySymbol(QLocale::CurrencySymbol);
        if (symbol.isEmpty())
            continue;
        if (symbol.size() == 1)
            return symbol;
        candidates << symbol;
    }
    // stable_sort keeps locale order among equal lengths; with no match, value(0) gives the empty
    // string.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const QString &a, const QString &b) { return a.size() < b.size(); });
    return candidates.value(0);
}

} // namespace TemporaryPriceText
