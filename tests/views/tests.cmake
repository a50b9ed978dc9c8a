# The popup's views: coin rows, lists, menus, the refresh coalescer.
add_qt_test(tst_refreshcoalescer SOURCES views/tst_refreshcoalescer.cpp LIBRARIES quillmore_ui)
add_app_test(tst_coinrow SOURCES views/tst_coinrow.cpp LABEL unit)
add_app_test(tst_popoverview SOURCES views/tst_popoverview.cpp LABEL dbus)
add_app_test(tst_searchbar SOURCES views/tst_searchbar.cpp LABEL unit)
add_app_test(tst_searchrow SOURCES views/tst_searchrow.cpp LABEL unit)
add_app_test(tst_socialbutton SOURCES views/tst_socialbutton.cpp LABEL unit)
add_app_test(tst_abouttokenview SOURCES views/tst_abouttokenview.cpp LABEL unit)
add_app_test(tst_coindetailwindow SOURCES views/tst_coindetailwindow.cpp LABEL unit)
# The offscreen platform shifts a framed window whose frame would leave the screen, but only once
# its native window exists, so where the window ends up would depend on timing: without frame
# margins the window stands exactly where the program puts it (the default offscreen screen).
set_property(TEST tst_coindetailwindow APPEND PROPERTY ENVIRONMENT
    "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_SOURCE_DIR}/support/offscreen-without-frame-margins.json")
add_app_test(tst_searchmode SOURCES views/tst_searchmode.cpp LABEL unit)
# Every number text under locales that write numbers unlike the C locale.
add_app_test(tst_localenumbers SOURCES views/tst_localenumbers.cpp LABEL unit)
add_locale_test_environment(tst_localenumbers)
add_app_test(tst_sparklinecache SOURCES views/tst_sparklinecache.cpp LABEL unit)
add_app_test(tst_detailwindowkeys SOURCES views/tst_detailwindowkeys.cpp LABEL unit)
# Reordering the favourites with a real drag of the mouse, on an X display of its own.
add_app_test(tst_favoritesdrag SOURCES views/tst_favoritesdrag.cpp LABEL x11)
# The popup header's buttons show the focus.
add_app_test(tst_headerfocus SOURCES views/tst_headerfocus.cpp LABEL unit)
# Shown texts with a value in them are translated as templates.
add_app_test(tst_texttemplates SOURCES views/tst_texttemplates.cpp LABEL unit)
