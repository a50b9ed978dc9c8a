# The settings window and its panes.
add_app_test(tst_settingswindow SOURCES settings_panes/tst_settingswindow.cpp LABEL gui)
add_app_test(tst_generalview SOURCES settings_panes/tst_generalview.cpp LABEL gui)
add_app_test(tst_exchangeview SOURCES settings_panes/tst_exchangeview.cpp LABEL gui)
add_app_test(tst_aboutview SOURCES settings_panes/tst_aboutview.cpp LABEL gui)
add_app_test(tst_settingskeyboard SOURCES settings_panes/tst_settingskeyboard.cpp LABEL gui)
# What a screen reader reads of the settings window.
add_accessibility_test(tst_settingsaccessibility SOURCES settings_panes/tst_settingsaccessibility.cpp)
