file(REMOVE_RECURSE
  "CMakeFiles/qovin_content_url.dir/generated/content_url.cpp.o"
  "CMakeFiles/qovin_content_url.dir/generated/content_url.cpp.o.d"
  "libqovin_content_url.a"
  "libqovin_content_url.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qovin_content_url.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
