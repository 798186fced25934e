
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt-gtk/tests/unit/app_context_test.cpp" "tests/CMakeFiles/unit_tests.dir/unit/app_context_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/unit/app_context_test.cpp.o.d"
  "/work/wt-gtk/tests/unit/builtin_operations_test.cpp" "tests/CMakeFiles/unit_tests.dir/unit/builtin_operations_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/unit/builtin_operations_test.cpp.o.d"
  "/work/wt-gtk/tests/unit/content_address_test.cpp" "tests/CMakeFiles/unit_tests.dir/unit/content_address_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/unit/content_address_test.cpp.o.d"
  "/work/wt-gtk/tests/unit/event_channel_test.cpp" "tests/CMakeFiles/unit_tests.dir/unit/event_channel_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/unit/event_channel_test.cpp.o.d"
  "/work/wt-gtk/tests/unit/external_navigation_test.cpp" "tests/CMakeFiles/unit_tests.dir/unit/external_navigation_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/unit/external_navigation_test.cpp.o.d"
  "/work/wt-gtk/tests/unit/greet_test.cpp" "tests/CMakeFiles/unit_tests.dir/unit/greet_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/unit/greet_test.cpp.o.d"
  "/work/wt-gtk/tests/unit/json_decode_test.cpp" "tests/CMakeFiles/unit_tests.dir/unit/json_decode_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/unit/json_decode_test.cpp.o.d"
  "/work/wt-gtk/tests/unit/json_reader_test.cpp" "tests/CMakeFiles/unit_tests.dir/unit/json_reader_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/unit/json_reader_test.cpp.o.d"
  "/work/wt-gtk/tests/unit/json_writer_test.cpp" "tests/CMakeFiles/unit_tests.dir/unit/json_writer_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/unit/json_writer_test.cpp.o.d"
  "/work/wt-gtk/tests/unit/page_scripts_test.cpp" "tests/CMakeFiles/unit_tests.dir/unit/page_scripts_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/unit/page_scripts_test.cpp.o.d"
  "/work/wt-gtk/tests/unit/random_id_test.cpp" "tests/CMakeFiles/unit_tests.dir/unit/random_id_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/unit/random_id_test.cpp.o.d"
  "/work/wt-gtk/tests/unit/receiver_test.cpp" "tests/CMakeFiles/unit_tests.dir/unit/receiver_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/unit/receiver_test.cpp.o.d"
  "/work/wt-gtk/tests/unit/reply_script_test.cpp" "tests/CMakeFiles/unit_tests.dir/unit/reply_script_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/unit/reply_script_test.cpp.o.d"
  "/work/wt-gtk/tests/unit/semver_test.cpp" "tests/CMakeFiles/unit_tests.dir/unit/semver_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/unit/semver_test.cpp.o.d"
  "/work/wt-gtk/tests/unit/unicode_test.cpp" "tests/CMakeFiles/unit_tests.dir/unit/unicode_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/unit/unicode_test.cpp.o.d"
  "/work/wt-gtk/tests/unit/url_test.cpp" "tests/CMakeFiles/unit_tests.dir/unit/url_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/unit/url_test.cpp.o.d"
  "/work/wt-gtk/tests/unit/window_placement_test.cpp" "tests/CMakeFiles/unit_tests.dir/unit/window_placement_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/unit/window_placement_test.cpp.o.d"
  "/work/wt-gtk/tests/unit/window_table_test.cpp" "tests/CMakeFiles/unit_tests.dir/unit/window_table_test.cpp.o" "gcc" "tests/CMakeFiles/unit_tests.dir/unit/window_table_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/wt-gtk/build-asan/tests/CMakeFiles/qovin_fake_backend.dir/DependInfo.cmake"
  "/work/wt-gtk/build-asan/src/CMakeFiles/qovin_content_url.dir/DependInfo.cmake"
  "/work/wt-gtk/build-asan/src/CMakeFiles/qovin_core.dir/DependInfo.cmake"
  "/work/wt-gtk/build-asan/src/CMakeFiles/qovin_icu_linked.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
