#pragma once

#include <QString>

#include <optional>

// What the program knows of its own package.
namespace Bundle {

// The short version text ("0.1.0"), from the build's project version; nothing when the build
// gave none.
std::optional<QString> versionText();

} // namespace Bundle
