#include "feeds/CoinbaseHttp.h"

CoinbaseHttp *CoinbaseHttp::shared() {
    static CoinbaseHttp instance;
    return &instance;
}
