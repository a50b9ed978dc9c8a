#pragma once

#include <QString>
#include <QVariant>

class AnySettingsKey;

// Points the per-user folders (config, data, cache, state) at a fresh temporary folder for the
// test process, before any store is made. Call first in initTestCase().
namespace TestEnvironment {

QString isolateUserFolders();
// isolateUserFolders(), then registers the program's settings keys with their defaults.
QString isolateSettings();
// Removes every stored value of the standard store (registered defaults stay), and the synced
// settings file.
void resetStandardStore();
// The key's value as a fresh reader of its store's file reads it (not the store's cache): the
// stored value, else the key's registered default.
QVariant storedInFile(const AnySettingsKey &key);

} // namespace TestEnvironment
