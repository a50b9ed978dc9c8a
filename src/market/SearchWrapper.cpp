/*
 * Hashes a search row by its entry's symbol alone, not by its id.
 */
#include "market/SearchWrapper.h"

#include "market/RecordHash.h"

size_t qHash(const SearchWrapper &wrapper, size_t seed) {
    if (!wrapper.coin)
        return seed;
    return RecordHash::combine(seed, wrapper.coin->symbol());
}
