file(REMOVE_RECURSE
  "CMakeFiles/url_conformance_test.dir/url/url_conformance_test.cpp.o"
  "CMakeFiles/url_conformance_test.dir/url/url_conformance_test.cpp.o.d"
  "url_conformance_test"
  "url_conformance_test.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/url_conformance_test.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
