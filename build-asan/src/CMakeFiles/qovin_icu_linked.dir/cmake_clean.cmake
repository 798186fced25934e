file(REMOVE_RECURSE
  "CMakeFiles/qovin_icu_linked.dir/base/icu/icu_api_linked.cpp.o"
  "CMakeFiles/qovin_icu_linked.dir/base/icu/icu_api_linked.cpp.o.d"
  "libqovin_icu_linked.a"
  "libqovin_icu_linked.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qovin_icu_linked.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
