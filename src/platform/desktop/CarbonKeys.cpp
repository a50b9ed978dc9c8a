/*
 * Converts between stored shortcut combinations, a virtual key code plus modifier bits, and
 * QKeyCombination by linear search through two constant tables. keyTable pairs each key code with
 * a Qt key and a keypad flag; modifierTable pairs each modifier bit with a Qt modifier. toQt and
 * fromQt walk the same tables in opposite directions and take the first matching entry, so a
 * combination converts back to itself as long as no two entries share both key and keypad flag.
 */
#include "platform/desktop/CarbonKeys.h"

#include <array>

namespace CarbonKeys {

namespace {

// keypad marks a key whose Qt form carries KeypadModifier; this is what separates code 0x2F
// (Key_Period) from 0x41 (Key_Period on the keypad).
struct KeyEntry {
    int keyCode;
    Qt::Key key;
    bool keypad;
};

// Virtual key codes of the US keyboard, by key position.
constexpr std::array keyTable = {
    KeyEntry{0x00, Qt::Key_A, false},
    KeyEntry{0x01, Qt::Key_S, false},
    KeyEntry{0x02, Qt::Key_D, false},
    KeyEntry{0x03, Qt::Key_F, false},
    KeyEntry{0x04, Qt::Key_H, false},
    KeyEntry{0x05, Qt::Key_G, false},
    KeyEntry{0x06, Qt::Key_Z, false},
    KeyEntry{0x07, Qt::Key_X, false},
    KeyEntry{0x08, Qt::Key_C, false},
    KeyEntry{0x09, Qt::Key_V, false},
    KeyEntry{0x0B, Qt::Key_B, false},
    KeyEntry{0x0C, Qt::Key_Q, false},
    KeyEntry{0x0D, Qt::Key_W, false},
    KeyEntry{0x0E, Qt::Key_E, false},
    KeyEntry{0x0F, Qt::Key_R, false},
    KeyEntry{0x10, Qt::Key_Y, false},
    KeyEntry{0x11, Qt::Key_T, false},
    KeyEntry{0x12, Qt::Key_1, false},
    KeyEntry{0x13, Qt::Key_2, false},
    KeyEntry{0x14, Qt::Key_3, false},
    KeyEntry{0x15, Qt::Key_4, false},
    KeyEntry{0x16, Qt::Key_6, false},
    KeyEntry{0x17, Qt::Key_5, false},
    KeyEntry{0x18, Qt::Key_Equal, false},
    KeyEntry{0x19, Qt::Key_9, false},
    KeyEntry{0x1A, Qt::Key_7, false},
    KeyEntry{0x1B, Qt::Key_Minus, false},
    KeyEntry{0x1C, Qt::Key_8, false},
    KeyEntry{0x1D, Qt::Key_0, false},
    KeyEntry{0x1E, Qt::Key_BracketRight, false},
    KeyEntry{0x1F, Qt::Key_O, false},
    KeyEntry{0x20, Qt::Key_U, false},
    KeyEntry{0x21, Qt::Key_BracketLeft, false},
    KeyEntry{0x22, Qt::Key_I, false},
    KeyEntry{0x23, Qt::Key_P, false},
    KeyEntry{0x24, Qt::Key_Return, false},
    KeyEntry{0x25, Qt::Key_L, false},
    KeyEntry{0x26, Qt::Key_J, false},
    KeyEntry{0x27, Qt::Key_Apostrophe, false},
    KeyEntry{0x28, Qt::Key_K, false},
    KeyEntry{0x29, Qt::Key_Semicolon, false},
    KeyEntry{0x2A, Qt::Key_Backslash, false},
    KeyEntry{0x2B, Qt::Key_Comma, false},
    KeyEntry{0x2C, Qt::Key_Slash, false},
    KeyEntry{0x2D, Qt::Key_N, false},
    KeyEntry{0x2E, Qt::Key_M, false},
    KeyEntry{0x2F, Qt::Key_Period, false},
    KeyEntry{0x30, Qt::Key_Tab, false},
    KeyEntry{0x31, Qt::Key_Space, false},
    KeyEntry{0x32, Qt::Key_QuoteLeft, false},
    KeyEntry{0x33, Qt::Key_Backspace, false},
    KeyEntry{0x35, Qt::Key_Escape, false},
    KeyEntry{0x40, Qt::Key_F17, false},
    KeyEntry{0x41, Qt::Key_Period, true},
    KeyEntry{0x43, Qt::Key_Asterisk, true},
    KeyEntry{0x45, Qt::Key_Plus, true},
    KeyEntry{0x47, Qt::Key_Clear, true},
    KeyEntry{0x48, Qt::Key_VolumeUp, false},
    KeyEntry{0x49, Qt::Key_VolumeDown, false},
    KeyEntry{0x4A, Qt::Key_VolumeMute, false},
    KeyEntry{0x4B, Qt::Key_Slash, true},
    KeyEntry{0x4C, Qt::Key_Enter, true},
    KeyEntry{0x4E, Qt::Key_Minus, true},
    KeyEntry{0x4F, Qt::Key_F18, false},
    KeyEntry{0x50, Qt::Key_F19, false},
    KeyEntry{0x51, Qt::Key_Equal, true},
    KeyEntry{0x52, Qt::Key_0, true},
    KeyEntry{0x53, Qt::Key_1, true},
    KeyEntry{0x54, Qt::Key_2, true},
    KeyEntry{0x55, Qt::Key_3, true},
    KeyEntry{0x56, Qt::Key_4, true},
    KeyEntry{0x57, Qt::Key_5, true},
    KeyEntry{0x58, Qt::Key_6, true},
    KeyEntry{0x59, Qt::Key_7, true},
    KeyEntry{0x5A, Qt::Key_F20, false},
    KeyEntry{0x5B, Qt::Key_8, true},
    KeyEntry{0x5C, Qt::Key_9, true},
    KeyEntry{0x60, Qt::Key_F5, false},
    KeyEntry{0x61, Qt::Key_F6, false},
    KeyEntry{0x62, Qt::Key_F7, false},
    KeyEntry{0x63, Qt::Key_F3, false},
    KeyEntry{0x64, Qt::Key_F8, false},
    KeyEntry{0x65, Qt::Key_F9, false},
    KeyEntry{0x67, Qt::Key_F11, false},
    KeyEntry{0x69, Qt::Key_F13, false},
    KeyEntry{0x6A, Qt::Key_F16, false},
    KeyEntry{0x6B, Qt::Key_F14, false},
    KeyEntry{0x6D, Qt::Key_F10, false},
    KeyEntry{0x6F, Qt::Key_F12, false},
    KeyEntry{0x71, Qt::Key_F15, false},
    KeyEntry{0x72, Qt::Key_Help, false},
    KeyEntry{0x73, Qt::Key_Home, false},
    KeyEntry{0x74, Qt::Key_PageUp, false},
    KeyEntry{0x75, Qt::Key_Delete, false},
    KeyEntry{0x76, Qt::Key_F4, false},
    KeyEntry{0x77, Qt::Key_End, false},
    KeyEntry{0x78, Qt::Key_F2, false},
    KeyEntry{0x79, Qt::Key_PageDown, false},
    KeyEntry{0x7A, Qt::Key_F1, false},
    KeyEntry{0x7B, Qt::Key_Left, false},
    KeyEntry{0x7C, Qt::Key_Right, false},
    KeyEntry{0x7D, Qt::Key_Down, false},
    KeyEntry{0x7E, Qt::Key_Up, false},
};

// Links one stored modifier bit to the Qt modifier it converts to and from.
struct ModifierEntry {
    int carbon;
    Qt::KeyboardModifier qt;
};

// alphaLock has no entry, so toQt ignores that bit and fromQt never sets it.
constexpr std::array modifierTable = {
    ModifierEntry{commandKey, Qt::MetaModifier},
    ModifierEntry{shiftKey, Qt::ShiftModifier},
    ModifierEntry{optionKey, Qt::AltModifier},
    ModifierEntry{controlKey, Qt::ControlModifier},
};

} // namespace

// A key code absent from keyTable, such as 0x0A, finds no entry and gives nullopt.
std::optional<QKeyCombination> toQt(const Combination &combination) {
    for (const KeyEntry &entry : keyTable) {
        if (entry.keyCode != combination.keyCode)
            continue;
        // The keypad flag starts the modifier set; the stored bits are then added.
        Qt::KeyboardModifiers modifiers = entry.keypad ? Qt::KeypadModifier : Qt::NoModifier;
        for (const ModifierEntry &m : modifierTable) {
            // For example, {0x00, commandKey | shiftKey} (256 | 512 = 768) gives Meta+Shift+A.
            if (combination.modifiers & m.carbon)
                modifiers |= m.qt;
        }
        return QKeyCombination(modifiers, entry.key);
    }
    return std::nullopt;
}

std::optional<Combination> fromQt(QKeyCombination combination) {
    // KeypadModifier only selects the table entry; it has no modifier bit of its own to store.
    const bool keypad = combination.keyboardModifiers().testFlag(Qt::KeypadModifier);
    for (const KeyEntry &entry : keyTable) {
        // Key and keypad flag must both match. Key_Period gives 0x2F, keypad Key_Period gives
        // 0x41, and keypad Key_Tab matches nothing, giving nullopt.
        if (entry.key != combination.key() || entry.keypad != keypad)
            continue;
        Combination result{entry.keyCode, 0};
        for (const ModifierEntry &m : modifierTable) {
            // Qt modifiers without an entry, such as GroupSwitchModifier, are dropped. For
            // example, Ctrl+Alt+Q gives {0x0C, 4096 | 2048 = 6144}.
            if (combination.keyboardModifiers().testFlag(m.qt))
                result.modifiers |= m.carbon;
        }
        return result;
    }
    return std::nullopt;
}

} // namespace CarbonKeys
