/*
 * Builds the panel title. compose writes one entry per coin, each followed by the separator, then
 * droppingLastCharacters strips the trailing one. shownSymbol caps each symbol's length, counted
 * in graphemes.
 */
#include "app/StatusBarTitle.h"

#include "settings/SettingsKeys.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

namespace StatusBarTitle {

QString offlineTitle() {
    // U+1F645 U+200D U+2642 U+FE0F, a space, U+1F4F6.
    static const char32_t codePoints[] = {0x1F645, 0x200D, 0x2642, 0xFE0F, 0x20, 0x1F4F6};
    return QString::fromUcs4(codePoints, std::size(codePoints));
}

QString accessibleDescription(const QString &title) {
    // Exact comparison: only the untouched offline title gets a description.
    if (title != offlineTitle())
        return {};
    return QCoreApplication::translate("StatusBarTitle", "Quillmore: offline");
}

QString droppingLastCharacters(const QString &text, int n) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    int dropped = 0;
    qsizetype cut = text.size();
    // Walks grapheme boundaries back from the end. For "ab | " with n 3, cut moves to 4, 3, 2 and
    // "ab" is returned; for "abc", cut reaches 0, so the text comes back whole.
    while (dropped < n && finder.toPreviousBoundary() >= 0) {
        cut = finder.position();
        ++dropped;
    }
    // Fewer than n + 1 characters: leave the text as it is.
    if (dropped < n || cut <= 0)
        return text;
    return text.left(cut);
}

QString shownSymbol(const QString &symbol) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, symbol);
    int count = 0;
    qsizetype cut = 0;
    // cut is remembered after the 11th grapheme; a 13th makes the result those 11 plus "…". So
    // "ABCDEFGHIJKLM" becomes "ABCDEFGHIJK…", while a 12-grapheme symbol is kept.
    while (finder.toNextBoundary() != -1) {
        ++count;
        if (count == symbolLength - 1)
            cut = finder.position();
        else if (count > symbolLength)
            return symbol.left(cut) + QStringLiteral("…");
    }
    return symbol;
}

QString compose(const CoinMap &coins, const PriceSources &sources) {
    const bool showCurrency = SettingsKeys::showDollarPrefix().value();
    const bool showSymbol = SettingsKeys::showSymbolPrefix().value();
    const bool showPercentage = SettingsKeys::showPercentageSuffix().value();
    const QString sign = showCurrency ? sources.currencySign() : QString();

    QString title;
    for (auto it = coins.cbegin(); it != coins.cend(); ++it) {
        // Empty map slots are skipped and add no entry.
        if (!it.value())
            continue;
        const Coin &coin = *it.value();
        const QString symbolPrefix = showSymbol && coin.symbol
                                         ? shownSymbol(*coin.symbol).toUpper() + QLatin1Char(' ')
                                         : QString();
        QString entry;
        if (const std::optional<QString> price = coin.displayPrice(sources)) {
            entry = *price;
            // Prepending the sign, then the symbol, gives "BTC $1.00 1.23%" for symbol "btc",
            // price "1.00" and a 1.234 change.
            entry.prepend(sign);
            entry.prepend(symbolPrefix);
            if (showPercentage && coin.price_change_percentage_24h) {
                entry += QString::asprintf(" %.2f", double(*coin.price_change_percentage_24h));
                entry += QLatin1Char('%');
            }
        } else {
            entry = symbolPrefix + noData;
        }
        title += entry + separator;
    }
    // The separator is plain ASCII, so its size equals its grapheme count; an empty map yields the
    // empty text.
    return droppingLastCharacters(title, int(separator.size()));
}

} // namespace StatusBarTitle
