/*
 * Assembles the settings window from the three pane factories, in the order the window lists them.
 */
#include "settings_panes/PreferencePanes.h"

#include "platform/DefaultsStore.h"
#include "settings_panes/AboutView.h"
#include "settings_panes/ExchangeView.h"
#include "settings_panes/GeneralView.h"

namespace PreferencePanes {

std::vector<SettingsPane> make(const PaneSources &sources) {
    std::vector<SettingsPane> panes;
    panes.push_back(makeGeneralPane(sources));
    panes.push_back(makeExchangePane(sources));
    panes.push_back(makeAboutPane(sources));
    return panes;
}

std::unique_ptr<SettingsWindowController> makeWindowController(const PaneSources &sources) {
    std::vector<SettingsPane> panes = make(sources);
    const PreferencesStyle style =
        PreferencesStyles::read(sources.store ? sources.store : DefaultsStore::standard());
    return std::make_unique<SettingsWindowController>(std::move(panes), style, true, true);
}

} // namespace PreferencePanes
