# The popup's views: coin rows, lists, menus, the refresh coalescer.
add_qt_test(tst_refreshcoalescer SOURCES views/tst_refreshcoalescer.cpp LIBRARIES quillmore_ui)
add_app_test(tst_coinrow SOURCES views/tst_coinrow.cpp LABEL unit)
add_app_test(tst_popoverview SOURCES views/tst_popoverview.cpp LABEL dbus)
