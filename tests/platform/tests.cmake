# The desktop-side platform layers.
add_app_test(tst_shortcutrecorder SOURCES platform/tst_shortcutrecorder.cpp LABEL gui)
add_app_test(tst_shortcutrecorderx11 SOURCES platform/tst_shortcutrecorderx11.cpp LABEL x11)
