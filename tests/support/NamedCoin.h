#pragma once

#include "market/Coin.h"

#include <memory>

// A coin of the favourites list with only its id and name, as "About" is given one.
inline CoinPtr namedCoin(const QString &id, const QString &name) {
    auto record = std::make_shared<Coin>();
    record->id = id;
    record->name = name;
    return record;
}
