#pragma once

#include "market/CoinSearchModel.h"

#include <QString>

// One row of the search results: a catalogue entry and the row's identity. Rows are equal when
// their ids are; the hash covers only the wrapped entry's symbol.
struct SearchWrapper {
    CoinSearchModelPtr coin;
    QString id;

    bool operator==(const SearchWrapper &other) const { return id == other.id; }
};

// Without an entry nothing is combined: the seed comes back unchanged.
size_t qHash(const SearchWrapper &wrapper, size_t seed = 0);
