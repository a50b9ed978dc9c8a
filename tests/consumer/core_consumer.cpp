/*
 * Compiles against the market headers and returns 0 when two default-constructed search fields
 * compare equal.
 */
#include "market/CoinSearchModel.h"
#include "market/DataCenter.h"

int main() {
    const CoinSearchModel::Fields a;
    const CoinSearchModel::Fields b;
    return a == b ? 0 : 1;
}
