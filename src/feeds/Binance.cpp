#include "feeds/Binance.h"

Binance *Binance::shared() {
    static Binance instance;
    return &instance;
}
