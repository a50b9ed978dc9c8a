#include "market/MarketLists.h"

QList<CoinSearchModel> &coinList() {
    static QList<CoinSearchModel> list;
    return list;
}

QList<Exchange> &exchanges() {
    static QList<Exchange> list;
    return list;
}

std::optional<ExchangeRateModel> &exchangeRate() {
    static std::optional<ExchangeRateModel> model;
    return model;
}
