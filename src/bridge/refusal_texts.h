#pragma once

#include <string>
#include <string_view>

namespace qovin {

// "The `M` module is not enabled. …" for a module this program does not have.
std::string moduleAbsentText(std::string_view module);

// "'feature' not in the allowlist (…)" for an operation this program refuses.
std::string notAllowedText(std::string_view feature);

// The feature text of a refused Window operation or manage type; "window" for
// names outside the table.
std::string_view windowFeatureText(std::string_view type);

}  // namespace qovin
