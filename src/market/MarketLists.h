#pragma once

#include "market/CoinSearchModel.h"
#include "market/Exchange.h"
#include "market/ExchangeRateModel.h"

#include <QList>

#include <optional>

// The three process-wide lists: plain variables, not published. Filled when missing by the data
// center and by each opening of the popup.
QList<CoinSearchModelPtr> &coinList();
QList<Exchange> &exchanges();
std::optional<ExchangeRateModel> &exchangeRate();
