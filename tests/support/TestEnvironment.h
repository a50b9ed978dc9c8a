#pragma once

#include <QString>

// Points the per-user folders (config, data, cache, state) at a fresh temporary folder for the
// test process, before any store is made. Call first in initTestCase().
namespace TestEnvironment {

QString isolateUserFolders();
// isolateUserFolders(), then registers the program's settings keys with their defaults.
QString isolateSettings();
// Removes every stored value of the standard store (registered defaults stay), and the synced
// settings file.
void resetStandardStore();

} // namespace TestEnvironment
