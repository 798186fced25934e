file(REMOVE_RECURSE
  "CMakeFiles/qovin.dir/app/main_linux.cpp.o"
  "CMakeFiles/qovin.dir/app/main_linux.cpp.o.d"
  "qovin"
  "qovin.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qovin.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
