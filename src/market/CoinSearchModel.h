#pragma once

#include <QString>

#include <optional>

// Placeholder of a catalogue entry until the catalogue records land.
struct CoinSearchModel {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> symbol;
};

// Placeholder of the search-result wrapper.
struct SearchWrapper {
    std::optional<QString> id;
    CoinSearchModel coin;
};
