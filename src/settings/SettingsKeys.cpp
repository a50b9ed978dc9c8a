/*
 * Defines each settings key as a function-local static with its key text and default, built on the
 * first call of its accessor and shared by every later call. registerAll calls all nine accessors
 * so each key exists before anything reads the store by key text. It then registers the text type
 * for three keys that other code keeps without a SettingsKey, so the store can name a type for
 * them even when they hold no value.
 */
#include "settings/SettingsKeys.h"

namespace SettingsKeys {

// The static is initialised once, on the first call (C++ makes this initialisation thread-safe),
// and the returned reference stays valid until the program ends.
const SettingsKey<bool> &showDollarPrefix() {
    static const SettingsKey<bool> key(QStringLiteral("show_$_prefix"), true);
    return key;
}

const SettingsKey<bool> &showSymbolPrefix() {
    static const SettingsKey<bool> key(QStringLiteral("show_symbol_prefix"), true);
    return key;
}

const SettingsKey<bool> &showPercentageSuffix() {
    static const SettingsKey<bool> key(QStringLiteral("show_percentage_suffix"), false);
    return key;
}

const SettingsKey<bool> &showSparkline() {
    static const SettingsKey<bool> key(QStringLiteral("show_sparkline"), false);
    return key;
}

const SettingsKey<qint64> &updateFrequency() {
    static const SettingsKey<qint64> key(QStringLiteral("update_frequency"), 5);
    return key;
}

const SettingsKey<bool> &launchWhenLogin() {
    static const SettingsKey<bool> key(QStringLiteral("launch_at_login"), false);
    return key;
}

const SettingsKey<QString> &fiatCurrency() {
    static const SettingsKey<QString> key(QStringLiteral("fiat_currency"), QStringLiteral("USD"));
    return key;
}

const SettingsKey<QStringList> &favoriteCoins() {
    static const SettingsKey<QStringList> key(
        QStringLiteral("favorite_coins"),
        {QStringLiteral("bitcoin"), QStringLiteral("ethereum"), QStringLiteral("binancecoin"),
         QStringLiteral("cardano"), QStringLiteral("polkadot"), QStringLiteral("uniswap"),
         QStringLiteral("solana"), QStringLiteral("dogecoin")});
    return key;
}

const SettingsKey<QStringList> &statusbarIds() {
    static const SettingsKey<QStringList> key(QStringLiteral("statusbar_ids"),
                                              {QStringLiteral("bitcoin")});
    return key;
}

// Each call only forces its key's construction, so the order is free and a second registerAll
// builds nothing new.
void registerAll() {
    showDollarPrefix();
    showSymbolPrefix();
    showPercentageSuffix();
    showSparkline();
    updateFrequency();
    launchWhenLogin();
    fiatCurrency();
    favoriteCoins();
    statusbarIds();
    // Keys other parts of the program keep as texts without a default (the recorded shortcuts,
    // the detail window's frame): a value of another type from the synced file is not taken.
    DefaultsStore *store = DefaultsStore::standard();
    // The mirror of the synced file asks the store for this registered type: a number found in the
    // file under, say, "shortcut_" plus togglePopover is then of another kind than the text
    // wanted, so it is skipped and logged rather than written here.
    for (const QString &key :
         {QStringLiteral("shortcut_") + ShortcutName::togglePopover,
          QStringLiteral("shortcut_") + ShortcutName::jumpTrade, QStringLiteral("About Token")})
        store->registerType(key, QMetaType::QString);
}

} // namespace SettingsKeys
