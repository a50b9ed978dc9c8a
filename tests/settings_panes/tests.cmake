# The settings window and its panes.
add_app_test(tst_settingswindow SOURCES settings_panes/tst_settingswindow.cpp LABEL gui)
add_app_test(tst_generalview SOURCES settings_panes/tst_generalview.cpp LABEL gui)
add_app_test(tst_exchangeview SOURCES settings_panes/tst_exchangeview.cpp LABEL gui)
add_app_test(tst_aboutview SOURCES settings_panes/tst_aboutview.cpp LABEL gui)
add_app_test(tst_settingskeyboard SOURCES settings_panes/tst_settingskeyboard.cpp LABEL gui)
# What a screen reader reads of the settings window, through the accessibility bus and libatspi.
add_app_test(tst_settingsaccessibility SOURCES settings_panes/tst_settingsaccessibility.cpp
    LABEL x11)
set_property(TEST tst_settingsaccessibility APPEND PROPERTY ENVIRONMENT
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1)
