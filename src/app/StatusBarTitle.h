#pragma once

#include "market/DataCenter.h"
#include "market/PriceSources.h"

#include <QString>

// The status item's one-line title: for every pinned coin its price with the optional currency
// sign, ticker symbol and 24-hour change, the entries joined by " | ".
namespace StatusBarTitle {

inline const QString separator = QStringLiteral(" | ");
inline const QString noData = QStringLiteral("No Data");

// The title shown while the market-data service is unreachable.
QString offlineTitle();
// What a screen reader says for a title: the offline title's signs in words; empty for any other
// title, which is read as it is.
QString accessibleDescription(const QString &title);

// Composes the title from the map, in the map's order, with the current settings and the
// sources' prices, rate and currency sign.
QString compose(const CoinMap &coins, const PriceSources &sources);

// A symbol as the title shows it: one of more than symbolLength user-perceived characters cut to
// that many, the last of them "…", so that no symbol makes the panel's label endless.
inline constexpr int symbolLength = 12;
QString shownSymbol(const QString &symbol);

// The text without its last n user-perceived characters, when it has more than n of them.
QString droppingLastCharacters(const QString &text, int n);

} // namespace StatusBarTitle
