
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt-gtk/src/window/gtk/desktop_theme.cpp" "src/CMakeFiles/qovin_gtk_backend.dir/window/gtk/desktop_theme.cpp.o" "gcc" "src/CMakeFiles/qovin_gtk_backend.dir/window/gtk/desktop_theme.cpp.o.d"
  "/work/wt-gtk/src/window/gtk/file_drop.cpp" "src/CMakeFiles/qovin_gtk_backend.dir/window/gtk/file_drop.cpp.o" "gcc" "src/CMakeFiles/qovin_gtk_backend.dir/window/gtk/file_drop.cpp.o.d"
  "/work/wt-gtk/src/window/gtk/glib_task_pool.cpp" "src/CMakeFiles/qovin_gtk_backend.dir/window/gtk/glib_task_pool.cpp.o" "gcc" "src/CMakeFiles/qovin_gtk_backend.dir/window/gtk/glib_task_pool.cpp.o.d"
  "/work/wt-gtk/src/window/gtk/gtk_platform.cpp" "src/CMakeFiles/qovin_gtk_backend.dir/window/gtk/gtk_platform.cpp.o" "gcc" "src/CMakeFiles/qovin_gtk_backend.dir/window/gtk/gtk_platform.cpp.o.d"
  "/work/wt-gtk/src/window/gtk/main_thread_queue.cpp" "src/CMakeFiles/qovin_gtk_backend.dir/window/gtk/main_thread_queue.cpp.o" "gcc" "src/CMakeFiles/qovin_gtk_backend.dir/window/gtk/main_thread_queue.cpp.o.d"
  "/work/wt-gtk/src/window/gtk/monitors.cpp" "src/CMakeFiles/qovin_gtk_backend.dir/window/gtk/monitors.cpp.o" "gcc" "src/CMakeFiles/qovin_gtk_backend.dir/window/gtk/monitors.cpp.o.d"
  "/work/wt-gtk/src/window/gtk/native_gtk_window.cpp" "src/CMakeFiles/qovin_gtk_backend.dir/window/gtk/native_gtk_window.cpp.o" "gcc" "src/CMakeFiles/qovin_gtk_backend.dir/window/gtk/native_gtk_window.cpp.o.d"
  "/work/wt-gtk/src/window/gtk/native_gtk_window_queries.cpp" "src/CMakeFiles/qovin_gtk_backend.dir/window/gtk/native_gtk_window_queries.cpp.o" "gcc" "src/CMakeFiles/qovin_gtk_backend.dir/window/gtk/native_gtk_window_queries.cpp.o.d"
  "/work/wt-gtk/src/window/gtk/web_view_host.cpp" "src/CMakeFiles/qovin_gtk_backend.dir/window/gtk/web_view_host.cpp.o" "gcc" "src/CMakeFiles/qovin_gtk_backend.dir/window/gtk/web_view_host.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  "/work/wt-gtk/build-asan/src/CMakeFiles/qovin_core.dir/DependInfo.cmake"
  "/work/wt-gtk/build-asan/src/CMakeFiles/qovin_gtk_link_opener.dir/DependInfo.cmake"
  "/work/wt-gtk/build-asan/src/CMakeFiles/qovin_icu_linked.dir/DependInfo.cmake"
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
