// Any text: the quick reader either declines it or builds exactly what the
// full reader builds (value, kinds of numbers, where the value and each
// top-level member end), and readJson's outcome, error text included, is the
// full reader's. The bridge's named members are in force, as they are for
// every page text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "finding.h"
#include "json_reader_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  qovin::json::ReadOptions options;
  options.namedMembers = {"cmd", "__hostModule", "callback", "error"};
  if (auto fault = qovin::fuzz::quickReaderFault(text, options)) qovin::fuzz::fail(*fault, text);
  return 0;
}
