#pragma once

#include <QHashFunctions>

#include <optional>

// Hash combining for the records: values in field order, an optional as a presence mark followed
// by its value when present.
namespace RecordHash {

template<typename T>
size_t combine(size_t seed, const T &value) {
    return seed ^ (qHash(value) + 0x9e3779b9 + (seed << 6) + (seed >> 2));
}

template<typename T>
size_t combine(size_t seed, const std::optional<T> &value) {
    seed = combine(seed, value.has_value());
    return value ? combine(seed, *value) : seed;
}

} // namespace RecordHash
