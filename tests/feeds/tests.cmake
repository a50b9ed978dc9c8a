add_qt_test(tst_coinbasehttp SOURCES feeds/tst_coinbasehttp.cpp)
add_qt_test(tst_exchangerate SOURCES feeds/tst_exchangerate.cpp)
add_qt_test(tst_livefeed SOURCES feeds/tst_livefeed.cpp LIBRARIES quillmore_ui)
