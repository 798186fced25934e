file(REMOVE_RECURSE
  "CMakeFiles/qovin_fake_backend.dir/fake/app_fixture.cpp.o"
  "CMakeFiles/qovin_fake_backend.dir/fake/app_fixture.cpp.o.d"
  "CMakeFiles/qovin_fake_backend.dir/fake/bridge_fixture.cpp.o"
  "CMakeFiles/qovin_fake_backend.dir/fake/bridge_fixture.cpp.o.d"
  "CMakeFiles/qovin_fake_backend.dir/fake/fake_platform.cpp.o"
  "CMakeFiles/qovin_fake_backend.dir/fake/fake_platform.cpp.o.d"
  "CMakeFiles/qovin_fake_backend.dir/fake/fake_window.cpp.o"
  "CMakeFiles/qovin_fake_backend.dir/fake/fake_window.cpp.o.d"
  "CMakeFiles/qovin_fake_backend.dir/fake/page_scripts.cpp.o"
  "CMakeFiles/qovin_fake_backend.dir/fake/page_scripts.cpp.o.d"
  "libqovin_fake_backend.a"
  "libqovin_fake_backend.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/qovin_fake_backend.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
