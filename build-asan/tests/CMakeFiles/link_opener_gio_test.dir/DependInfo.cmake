
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt-gtk/tests/gtk/link_opener_gio_test.cpp" "tests/CMakeFiles/link_opener_gio_test.dir/gtk/link_opener_gio_test.cpp.o" "gcc" "tests/CMakeFiles/link_opener_gio_test.dir/gtk/link_opener_gio_test.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/wt-gtk/build-asan/src/CMakeFiles/qovin_gtk_link_opener.dir/DependInfo.cmake"
  "/work/wt-gtk/build-asan/src/CMakeFiles/qovin_core.dir/DependInfo.cmake"
  "/work/wt-gtk/build-asan/src/CMakeFiles/qovin_icu_linked.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
