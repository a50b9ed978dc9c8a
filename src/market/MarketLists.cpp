/*
 * Each list is a function-local static, made on its first call and shared by the whole process.
 */
#include "market/MarketLists.h"

QList<CoinSearchModelPtr> &coinList() {
    static QList<CoinSearchModelPtr> list;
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
