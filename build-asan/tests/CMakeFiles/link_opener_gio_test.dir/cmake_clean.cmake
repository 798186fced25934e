file(REMOVE_RECURSE
  "CMakeFiles/link_opener_gio_test.dir/gtk/link_opener_gio_test.cpp.o"
  "CMakeFiles/link_opener_gio_test.dir/gtk/link_opener_gio_test.cpp.o.d"
  "link_opener_gio_test"
  "link_opener_gio_test.pdb"
  "link_opener_gio_test[1]_tests.cmake"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/link_opener_gio_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
