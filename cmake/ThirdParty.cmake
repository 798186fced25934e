# Header and library dependencies. On Linux they come from Debian's packages.
# The mingw-w64 build sees only a staging folder that links to the two
# header-only/C-header trees we need, never all of /usr/include, so that no
# Linux header can leak into the Windows build.
add_library(qovin_thirdparty INTERFACE)

if(QOVIN_PLATFORM STREQUAL "win32")
  set(staging "${CMAKE_BINARY_DIR}/staging-include")
  file(MAKE_DIRECTORY "${staging}")
  foreach(dir nlohmann unicode)
    if(NOT EXISTS "/usr/include/${dir}")
      message(FATAL_ERROR "/usr/include/${dir} is missing: install nlohmann-json3-dev and libicu-dev")
    endif()
    file(CREATE_LINK "/usr/include/${dir}" "${staging}/${dir}" SYMBOLIC)
  endforeach()
  target_include_directories(qovin_thirdparty SYSTEM INTERFACE "${staging}")
  # Windows' icu.dll exports the C API under unversioned names and has no C++ API.
  target_compile_definitions(qovin_thirdparty INTERFACE U_DISABLE_RENAMING=1 U_SHOW_CPLUSPLUS_API=0)
else()
  find_package(nlohmann_json 3.10 REQUIRED)
  find_package(ICU 70 REQUIRED COMPONENTS uc i18n)
  target_link_libraries(qovin_thirdparty INTERFACE nlohmann_json::nlohmann_json)
  target_compile_definitions(qovin_thirdparty INTERFACE U_SHOW_CPLUSPLUS_API=0)
endif()
