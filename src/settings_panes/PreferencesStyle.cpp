/*
 * Maps the stored preferencesStyle integer to a PreferencesStyle.
 */
#include "settings_panes/PreferencesStyle.h"

#include "platform/DefaultsStore.h"
#include "platform/SettingsKey.h"

namespace PreferencesStyles {

std::optional<PreferencesStyle> fromCode(qint64 code) {
    switch (code) {
    case 0:
        return PreferencesStyle::toolbarItems;
    case 1:
        return PreferencesStyle::segmentedControl;
    default:
        return std::nullopt;
    }
}

PreferencesStyle read(const DefaultsStore *store) {
    // The store must not be null. A stored 1 gives segmentedControl, while a stored 7 is unknown
    // and falls back to toolbarItems.
    const qint64 code = SettingsKeyDetail::fromVariant<qint64>(store->storedValue(key)).value_or(0);
    return fromCode(code).value_or(PreferencesStyle::toolbarItems);
}

} // namespace PreferencesStyles
