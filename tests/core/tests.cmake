add_qt_test(tst_settingskeys SOURCES core/tst_settingskeys.cpp)
