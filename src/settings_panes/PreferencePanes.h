#pragma once

#include "settings_panes/PaneSources.h"
#include "settings_panes/SettingsPane.h"
#include "settings_panes/SettingsWindowController.h"

#include <memory>
#include <vector>

namespace PreferencePanes {

// The three panes in their order: General, Exchange, About.
std::vector<SettingsPane> make(const PaneSources &sources);
// The settings window over a new pane list, in the stored style, animated, without the toolbar
// for a single pane.
std::unique_ptr<SettingsWindowController> makeWindowController(const PaneSources &sources);

} // namespace PreferencePanes
