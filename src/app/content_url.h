#pragma once

#include <string_view>

namespace qovin {

// The remote application's base URL, an absolute https URL whose path is "/".
// Defined in a translation unit of its own (see src/CMakeLists.txt).
std::string_view contentBaseUrl() noexcept;

}  // namespace qovin
