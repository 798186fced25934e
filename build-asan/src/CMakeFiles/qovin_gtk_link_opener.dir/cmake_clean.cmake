file(REMOVE_RECURSE
  "CMakeFiles/qovin_gtk_link_opener.dir/window/gtk/link_opener_gio.cpp.o"
  "CMakeFiles/qovin_gtk_link_opener.dir/window/gtk/link_opener_gio.cpp.o.d"
  "libqovin_gtk_link_opener.a"
  "libqovin_gtk_link_opener.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qovin_gtk_link_opener.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
