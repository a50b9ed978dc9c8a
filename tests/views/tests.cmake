# The popup's views: coin rows, lists, menus.
add_app_test(tst_coinrow SOURCES views/tst_coinrow.cpp LABEL unit)
add_app_test(tst_popoverview SOURCES views/tst_popoverview.cpp LABEL dbus)
