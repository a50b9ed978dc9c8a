/*
 * Redirects the XDG user folders and HOME into one temporary folder, registers the settings keys
 * on top of that, clears the standard store between cases, and reads a key back through a new
 * store on the same file.
 */
#include "TestEnvironment.h"

#include "platform/DefaultsStore.h"
#include "platform/KeyValueFile.h"
#include "platform/SettingsKey.h"

#include "settings/SettingsKeys.h"
#include <QFile>

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace TestEnvironment {

QString isolateUserFolders() {
    // Static, so the folder lasts until the process ends and every call reuses it.
    static QTemporaryDir root;
    const QString base = root.path();
    const char *const variables[][2] = {{"XDG_CONFIG_HOME", "/config"},
                                        {"XDG_DATA_HOME", "/data"},
                                        {"XDG_CACHE_HOME", "/cache"},
                                        {"XDG_STATE_HOME", "/state"}};
    for (const auto &v : variables) {
        QDir().mkpath(base + QLatin1String(v[1]));
        qputenv(v[0], (base + QLatin1String(v[1])).toUtf8());
    }
    qputenv("HOME", base.toUtf8());
    return base;
}

QString isolateSettings() {
    const QString base = isolateUserFolders();
    SettingsKeys::registerAll();
    return base;
}

void resetStandardStore() {
    DefaultsStore::standard()->clear();
    // A synced file left by an earlier case would be taken in at the next start.
    QFile::remove(KeyValueFile::cloudSettingsPath());
}

QVariant storedInFile(const AnySettingsKey &key) {
    // A new store on the same file reads from disk, so a value only cached in the shared store
    // does not show; copying the registered defaults makes an unset key read as its default.
    DefaultsStore fresh(key.store()->filePath());
    fresh.registerDefaults(key.store()->registeredDefaults());
    return fresh.value(key.name());
}

} // namespace TestEnvironment
