# The panel application: title, start-up, popup, status item on D-Bus, X11 shortcuts, review.

# Test fakes that need the desktop side (D-Bus services, shortcut backend, mouse monitors, usage
# reporting): a library of their own.
file(GLOB QUILLMORE_TESTSUPPORT_DESKTOP_SOURCES CONFIGURE_DEPENDS
    support/dbus/*.cpp support/dbus/*.h support/desktop/*.h)
set(item_xml ${PROJECT_SOURCE_DIR}/src/platform/dbus/org.kde.StatusNotifierItem.xml)
set(menu_xml ${PROJECT_SOURCE_DIR}/src/platform/dbus/com.canonical.dbusmenu.xml)
set_source_files_properties(${item_xml} ${menu_xml} PROPERTIES
    INCLUDE platform/dbus/DBusTypes.h NO_NAMESPACE ON)
set_source_files_properties(${item_xml} PROPERTIES CLASSNAME StatusNotifierItemProxy)
set_source_files_properties(${menu_xml} PROPERTIES CLASSNAME DBusMenuProxy)
qt_add_dbus_interface(QUILLMORE_TESTSUPPORT_DESKTOP_SOURCES ${item_xml} statusnotifieritemproxy)
qt_add_dbus_interface(QUILLMORE_TESTSUPPORT_DESKTOP_SOURCES ${menu_xml} dbusmenuproxy)
add_library(testsupport_desktop STATIC ${QUILLMORE_TESTSUPPORT_DESKTOP_SOURCES})
target_include_directories(testsupport_desktop PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support/dbus
    ${CMAKE_CURRENT_SOURCE_DIR}/support/desktop ${CMAKE_CURRENT_BINARY_DIR})
target_link_libraries(testsupport_desktop PUBLIC testsupport quillmore_ui Qt6::DBus)

# A test of the panel application: with the desktop side and its fakes.
function(add_app_test name)
    add_qt_test(${name} ${ARGN} LIBRARIES testsupport_desktop quillmore_ui)
endfunction()

add_app_test(tst_statusbartitle SOURCES app/tst_statusbartitle.cpp LABEL unit)
add_app_test(tst_appreview SOURCES app/tst_appreview.cpp LABEL unit)
add_app_test(tst_globalshortcuts SOURCES app/tst_globalshortcuts.cpp LABEL unit)
add_app_test(tst_appdelegate SOURCES app/tst_appdelegate.cpp LABEL gui)
add_app_test(tst_desktopservices SOURCES app/tst_desktopservices.cpp LABEL gui)
add_app_test(tst_statusitem SOURCES app/tst_statusitem.cpp LABEL dbus)
add_app_test(tst_panelitem SOURCES app/tst_panelitem.cpp LABEL dbus)
add_app_test(tst_shareactions SOURCES app/tst_shareactions.cpp LABEL dbus)
add_app_test(tst_x11desktop SOURCES app/tst_x11desktop.cpp LABEL x11)

# Not a test: fake market data for running the program by hand (see the README).
add_executable(quillmore-fake-services app/fake_services.cpp)
target_link_libraries(quillmore-fake-services PRIVATE testsupport_desktop)

# Not a test: draws the popup with the fake market data (the README's pictures).
add_executable(quillmore-popup-screenshots app/popup_screenshots.cpp)
target_link_libraries(quillmore-popup-screenshots PRIVATE testsupport_desktop)
