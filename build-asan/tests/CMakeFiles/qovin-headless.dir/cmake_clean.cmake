file(REMOVE_RECURSE
  "CMakeFiles/qovin-headless.dir/headless/headless_platform.cpp.o"
  "CMakeFiles/qovin-headless.dir/headless/headless_platform.cpp.o.d"
  "CMakeFiles/qovin-headless.dir/headless/main.cpp.o"
  "CMakeFiles/qovin-headless.dir/headless/main.cpp.o.d"
  "qovin-headless"
  "qovin-headless.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qovin-headless.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
