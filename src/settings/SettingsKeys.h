#pragma once

#include "platform/SettingsKey.h"

#include <QString>
#include <QStringList>

// The nine settings keys of the standard store. Each is made on first use, which registers its
// default with the store.
namespace SettingsKeys {

const SettingsKey<bool> &showDollarPrefix();
const SettingsKey<bool> &showSymbolPrefix();
const SettingsKey<bool> &showPercentageSuffix();
const SettingsKey<bool> &showSparkline();
const SettingsKey<qint64> &updateFrequency();
const SettingsKey<bool> &launchWhenLogin();
const SettingsKey<QString> &fiatCurrency();
const SettingsKey<QStringList> &favoriteCoins();
const SettingsKey<QStringList> &statusbarIds();

// Makes every key, so that readers of the store by key text see the defaults.
void registerAll();

} // namespace SettingsKeys

// The names under which the global shortcut service keeps the two recordable shortcuts.
namespace ShortcutName {

inline const QString togglePopover = QStringLiteral("togglePopover");
inline const QString jumpTrade = QStringLiteral("jumpTrade");

} // namespace ShortcutName
