#pragma once

// TEMPORARY: stand-ins for the display price, the fiat-rate table and the currency-symbol lookup
// of the live-price work, which has not landed yet. They take the same shape as the real ones
// (Coin::displayPrice(), ExchangeRate::model(), currencySymbol()) and go away when it lands.

#include "feeds/ExchangeRateModel.h"
#include "market/Coin.h"

#include <QString>

#include <optional>

namespace TemporaryPriceText {

// The market-data price with the fraction digits chosen by its size; no live prices, rate 1.
std::optional<QString> displayPrice(Coin &coin);
// No rates are held yet.
std::optional<ExchangeRateModel> &ratesModel();
// The shortest symbol the locales give the code, a one-character one first.
QString currencySymbol(const QString &code);

} // namespace TemporaryPriceText
