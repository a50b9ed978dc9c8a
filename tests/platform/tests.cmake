# The desktop-side platform layers.
add_app_test(tst_imageloader SOURCES platform/tst_imageloader.cpp LABEL unit)
