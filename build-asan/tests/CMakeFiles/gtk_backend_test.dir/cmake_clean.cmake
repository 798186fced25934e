file(REMOVE_RECURSE
  "CMakeFiles/gtk_backend_test.dir/gtk/main_thread_queue_test.cpp.o"
  "CMakeFiles/gtk_backend_test.dir/gtk/main_thread_queue_test.cpp.o.d"
  "gtk_backend_test"
  "gtk_backend_test.pdb"
  "gtk_backend_test[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/gtk_backend_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
