#pragma once

#include <QString>

#include <optional>

// Placeholder of an exchange record until the exchange records land.
struct Exchange {
    std::optional<QString> id;
    std::optional<QString> name;
};
