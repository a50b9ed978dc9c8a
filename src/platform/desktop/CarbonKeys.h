#pragma once

#include <QKeyCombination>

#include <optional>

// The stored form of a recorded shortcut keeps macOS virtual key codes and hot-key modifier
// masks; these map them to and from Qt keys (keys of the US layout, by position).
namespace CarbonKeys {

// Hot-key modifier bits.
constexpr int commandKey = 1 << 8;
constexpr int shiftKey = 1 << 9;
constexpr int alphaLock = 1 << 10;
constexpr int optionKey = 1 << 11;
constexpr int controlKey = 1 << 12;

struct Combination {
    int keyCode = 0;
    int modifiers = 0;
    bool operator==(const Combination &) const = default;
};

// Command is the Super (Meta) key, Option is Alt. Caps Lock is ignored. Nothing for a key code
// that no Qt key stands for.
std::optional<QKeyCombination> toQt(const Combination &combination);
std::optional<Combination> fromQt(QKeyCombination combination);

} // namespace CarbonKeys
