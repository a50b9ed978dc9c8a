#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class DefaultsStore;

// How the settings window lists its panes, with the codes the stored "preferencesStyle" uses.
enum class PreferencesStyle { toolbarItems = 0, segmentedControl = 1 };

namespace PreferencesStyles {

inline const QString key = QStringLiteral("preferencesStyle");

// Nothing for a code that names no style.
std::optional<PreferencesStyle> fromCode(qint64 code);
// The stored style (absent or not an integer reads as 0), toolbar items for an unknown code.
PreferencesStyle read(const DefaultsStore *store);

} // namespace PreferencesStyles
