# The settings keys and the observable settings object.
add_qt_test(tst_settingskeys SOURCES settings/tst_settingskeys.cpp)
add_qt_test(tst_tickersettings SOURCES settings/tst_tickersettings.cpp)
# The settings mirror, with another process writing the synced file.
add_executable(cloud_writer settings/cloud_writer.cpp)
target_link_libraries(cloud_writer PRIVATE quillmore_core)
add_qt_test(tst_cloudmirror SOURCES settings/tst_cloudmirror.cpp)
target_compile_definitions(tst_cloudmirror PRIVATE CLOUD_WRITER="$<TARGET_FILE:cloud_writer>")
add_dependencies(tst_cloudmirror cloud_writer)
