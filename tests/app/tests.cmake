# The panel application: title, start-up, popup, the item on a panel, X11 shortcuts, review.
add_app_test(tst_statusbartitle SOURCES app/tst_statusbartitle.cpp LABEL unit)
add_app_test(tst_appreview SOURCES app/tst_appreview.cpp LABEL unit)
add_app_test(tst_appdelegate SOURCES app/tst_appdelegate.cpp LABEL gui)
add_app_test(tst_productionservices SOURCES app/tst_productionservices.cpp LABEL gui)
add_app_test(tst_panelitem SOURCES app/tst_panelitem.cpp LABEL dbus)
add_app_test(tst_shareactions SOURCES app/tst_shareactions.cpp LABEL dbus)
target_compile_definitions(tst_shareactions PRIVATE
    QUILLMORE_TEST_BUS_SERVICES="${QUILLMORE_TEST_BUS_SERVICES}")
add_app_test(tst_x11desktop SOURCES app/tst_x11desktop.cpp LABEL x11)

# Not a test: fake market data for running the program by hand (see the README).
add_executable(quillmore-fake-services app/fake_services.cpp)
target_link_libraries(quillmore-fake-services PRIVATE testsupport_desktop)

# Not a test: draws the popup, the search, the coin-detail and the settings windows with the fake
# market data (the README's pictures).
add_executable(quillmore-screenshots app/screenshots.cpp)
target_link_libraries(quillmore-screenshots PRIVATE testsupport_desktop)

# Not a test: another program's window or a panel strip, for the desktop tests.
add_executable(quillmore-fake-panel app/fake_panel.cpp)
target_link_libraries(quillmore-fake-panel PRIVATE Qt6::Widgets Qt6::DBus xcb)
add_app_test(tst_outsideclicks SOURCES app/tst_outsideclicks.cpp LABEL x11)
target_compile_definitions(tst_outsideclicks PRIVATE
    QUILLMORE_FAKE_PANEL="$<TARGET_FILE:quillmore-fake-panel>")
add_dependencies(tst_outsideclicks quillmore-fake-panel)

# The built program itself, started as a user would.
add_app_test(tst_quillmore SOURCES app/tst_quillmore.cpp LABEL x11)
target_compile_definitions(tst_quillmore PRIVATE QUILLMORE_BINARY="$<TARGET_FILE:quillmore>")
add_dependencies(tst_quillmore quillmore)

# What a screen reader reads and hears.
# The popup, the search and the coin detail at a glance.
add_accessibility_test(tst_accessibility SOURCES app/tst_accessibility.cpp)
# The coin-detail window: its name, its description, its focus frames.
add_accessibility_test(tst_detailaccessibility SOURCES app/tst_detailaccessibility.cpp)
# The search, the offline banner and the "…" button.
add_accessibility_test(tst_searchaccessibility SOURCES app/tst_searchaccessibility.cpp)
# As the user moves in the popup: the window, rows and menus.
add_accessibility_test(tst_popupaccessibility SOURCES app/tst_popupaccessibility.cpp)
# The popup from the keyboard alone.
add_app_test(tst_popupkeyboard SOURCES app/tst_popupkeyboard.cpp LABEL gui)
# The Debian package: made from this build, unpacked, checked, its program started once.
add_app_test(tst_package SOURCES app/tst_package.cpp LABEL x11)
target_compile_definitions(tst_package PRIVATE QUILLMORE_BUILD_DIR="${PROJECT_BINARY_DIR}"
    QUILLMORE_CPACK="${CMAKE_CPACK_COMMAND}")
add_dependencies(tst_package quillmore quillmore_icons)
