
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt-gtk/tests/fake/app_fixture.cpp" "tests/CMakeFiles/qovin_fake_backend.dir/fake/app_fixture.cpp.o" "gcc" "tests/CMakeFiles/qovin_fake_backend.dir/fake/app_fixture.cpp.o.d"
  "/work/wt-gtk/tests/fake/bridge_fixture.cpp" "tests/CMakeFiles/qovin_fake_backend.dir/fake/bridge_fixture.cpp.o" "gcc" "tests/CMakeFiles/qovin_fake_backend.dir/fake/bridge_fixture.cpp.o.d"
  "/work/wt-gtk/tests/fake/fake_platform.cpp" "tests/CMakeFiles/qovin_fake_backend.dir/fake/fake_platform.cpp.o" "gcc" "tests/CMakeFiles/qovin_fake_backend.dir/fake/fake_platform.cpp.o.d"
  "/work/wt-gtk/tests/fake/fake_window.cpp" "tests/CMakeFiles/qovin_fake_backend.dir/fake/fake_window.cpp.o" "gcc" "tests/CMakeFiles/qovin_fake_backend.dir/fake/fake_window.cpp.o.d"
  "/work/wt-gtk/tests/fake/page_scripts.cpp" "tests/CMakeFiles/qovin_fake_backend.dir/fake/page_scripts.cpp.o" "gcc" "tests/CMakeFiles/qovin_fake_backend.dir/fake/page_scripts.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/wt-gtk/build-asan/src/CMakeFiles/qovin_core.dir/DependInfo.cmake"
  "/work/wt-gtk/build-asan/src/CMakeFiles/qovin_icu_linked.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
