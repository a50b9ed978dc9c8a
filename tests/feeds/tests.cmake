add_qt_test(tst_coinbasehttp SOURCES feeds/tst_coinbasehttp.cpp)
add_qt_test(tst_exchangerate SOURCES feeds/tst_exchangerate.cpp)
add_qt_test(tst_binance SOURCES feeds/tst_binance.cpp)
add_qt_test(tst_coinbasewebsocket SOURCES feeds/tst_coinbasewebsocket.cpp LIBRARIES quillmore_ui)
