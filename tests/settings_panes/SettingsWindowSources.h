#pragma once

#include "market/ExchangeRateModel.h"
#include "platform/DefaultsStore.h"
#include "platform/desktop/GlobalShortcuts.h"
#include "platform/desktop/ShortcutRecorder.h"
#include "settings_panes/PaneSources.h"

#include <QMap>
#include <QString>

#include <optional>

class TickerSettings;
class UrlOpener;

// What a settings window under test reads: the standard store, the given fiat rates (units per
// US dollar) and a recorder for each shortcut that records into `shortcuts`.
inline PaneSources settingsWindowSources(TickerSettings &tickerSettings, UrlOpener &opener,
                                         GlobalShortcuts *shortcuts,
                                         const QMap<QString, float> &rates) {
    PaneSources sources;
    sources.store = DefaultsStore::standard();
    sources.tickerSettings = &tickerSettings;
    sources.urlOpener = &opener;
    sources.rates = [rates] {
        ExchangeRateModel table;
        table.rates = rates;
        return std::optional<ExchangeRateModel>(table);
    };
    sources.makeShortcutRecorder = [shortcuts](const QString &name, QWidget *parent) {
        return new ShortcutRecorder(shortcuts, name, parent);
    };
    return sources;
}
