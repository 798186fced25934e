/*
 * Prints the message and at most the first 2000 bytes of the input to stderr, then aborts the
 * process.
 */
#include "finding.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace qovin::fuzz {

void fail(const std::string& what, std::string_view input) {
  std::fprintf(stderr, "FINDING: %s\ninput (%zu bytes): %.*s\n", what.c_str(), input.size(),
               static_cast<int>(std::min<std::size_t>(input.size(), 2000)), input.data());
  std::abort();
}

}  // namespace qovin::fuzz
