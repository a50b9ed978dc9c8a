# The settings keys and the observable settings object.
add_qt_test(tst_settingskeys SOURCES settings/tst_settingskeys.cpp)
add_qt_test(tst_tickersettings SOURCES settings/tst_tickersettings.cpp)
