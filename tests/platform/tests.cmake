# The platform layer: published values, JSON, numbers, HTTP, sockets, timers, fuzzy matching, and
# the desktop side (status item on D-Bus, shortcuts, desktop services).
add_qt_test(tst_published SOURCES platform/tst_published.cpp)
add_qt_test(tst_jsonmap SOURCES platform/tst_jsonmap.cpp)
add_qt_test(tst_numberformatter SOURCES platform/tst_numberformatter.cpp)
add_qt_test(tst_httpclient SOURCES platform/tst_httpclient.cpp)
add_qt_test(tst_connectivitymonitor SOURCES platform/tst_connectivitymonitor.cpp)
add_qt_test(tst_defaultsstore SOURCES platform/tst_defaultsstore.cpp)
add_qt_test(tst_websocketclient SOURCES platform/tst_websocketclient.cpp)
add_qt_test(tst_fuzzymatcher SOURCES platform/tst_fuzzymatcher.cpp)
add_qt_test(tst_debouncer SOURCES platform/tst_debouncer.cpp)
add_app_test(tst_globalshortcuts SOURCES platform/tst_globalshortcuts.cpp LABEL unit)
add_app_test(tst_desktopservices SOURCES platform/tst_desktopservices.cpp LABEL gui)
add_app_test(tst_statusitem SOURCES platform/tst_statusitem.cpp LABEL dbus)
