#pragma once

#include <string>
#include <string_view>

namespace qovin::fuzz {

// Reports a broken promise of the host and aborts, which libFuzzer records
// as a finding together with the input.
[[noreturn]] void fail(const std::string& what, std::string_view input);

}  // namespace qovin::fuzz
