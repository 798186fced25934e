file(REMOVE_RECURSE
  "CMakeFiles/qovin_gtk_backend.dir/window/gtk/desktop_theme.cpp.o"
  "CMakeFiles/qovin_gtk_backend.dir/window/gtk/desktop_theme.cpp.o.d"
  "CMakeFiles/qovin_gtk_backend.dir/window/gtk/file_drop.cpp.o"
  "CMakeFiles/qovin_gtk_backend.dir/window/gtk/file_drop.cpp.o.d"
  "CMakeFiles/qovin_gtk_backend.dir/window/gtk/glib_task_pool.cpp.o"
  "CMakeFiles/qovin_gtk_backend.dir/window/gtk/glib_task_pool.cpp.o.d"
  "CMakeFiles/qovin_gtk_backend.dir/window/gtk/gtk_platform.cpp.o"
  "CMakeFiles/qovin_gtk_backend.dir/window/gtk/gtk_platform.cpp.o.d"
  "CMakeFiles/qovin_gtk_backend.dir/window/gtk/main_thread_queue.cpp.o"
  "CMakeFiles/qovin_gtk_backend.dir/window/gtk/main_thread_queue.cpp.o.d"
  "CMakeFiles/qovin_gtk_backend.dir/window/gtk/monitors.cpp.o"
  "CMakeFiles/qovin_gtk_backend.dir/window/gtk/monitors.cpp.o.d"
  "CMakeFiles/qovin_gtk_backend.dir/window/gtk/native_gtk_window.cpp.o"
  "CMakeFiles/qovin_gtk_backend.dir/window/gtk/native_gtk_window.cpp.o.d"
  "CMakeFiles/qovin_gtk_backend.dir/window/gtk/native_gtk_window_queries.cpp.o"
  "CMakeFiles/qovin_gtk_backend.dir/window/gtk/native_gtk_window_queries.cpp.o.d"
  "CMakeFiles/qovin_gtk_backend.dir/window/gtk/web_view_host.cpp.o"
  "CMakeFiles/qovin_gtk_backend.dir/window/gtk/web_view_host.cpp.o.d"
  "libqovin_gtk_backend.a"
  "libqovin_gtk_backend.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qovin_gtk_backend.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
