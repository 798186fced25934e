# CMake generated Testfile for 
# Source directory: /work/wt-gtk/tests
# Build directory: /work/wt-gtk/build-asan/tests
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt-gtk/build-asan/tests/unit_tests[1]_include.cmake")
include("/work/wt-gtk/build-asan/tests/link_opener_gio_test[1]_include.cmake")
include("/work/wt-gtk/build-asan/tests/gtk_backend_test[1]_include.cmake")
add_test([=[url_conformance]=] "/work/wt-gtk/build-asan/tests/url_conformance_test")
set_tests_properties([=[url_conformance]=] PROPERTIES  _BACKTRACE_TRIPLES "/work/wt-gtk/tests/CMakeLists.txt;28;add_test;/work/wt-gtk/tests/CMakeLists.txt;0;")
