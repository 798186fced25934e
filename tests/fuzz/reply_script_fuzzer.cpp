// Any JSON value a call may be answered with: the reply script hands the page
// exactly that value, whether embedded as a literal or, for long objects and
// arrays, as JSON.parse('…'), and nothing else runs.
//
// Input: a JSON text (skipped when it does not parse); the input read as a
// string value is checked too.

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/unicode.h"
#include "bridge/reply_script.h"
#include "script_check.h"

using namespace qovin;

namespace {

constexpr std::uint64_t kCallback = 4294967297;

void check(const nlohmann::ordered_json& value, const std::string& input) {
  const nlohmann::json expected(value);
  fuzz::expectEmbeddedValue(buildReplyScript(kCallback, value), buildReplyScript(kCallback, 0), expected, input);
  // The same value inside an array long enough to take the JSON.parse form.
  const nlohmann::ordered_json padded = nlohmann::ordered_json::array({value, std::string(kParseFormThreshold, '.')});
  fuzz::expectEmbeddedValue(buildReplyScript(kCallback, padded), buildReplyScript(kCallback, 0),
                            nlohmann::json(padded), input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const auto value = nlohmann::ordered_json::parse(input, nullptr, false);
  if (!value.is_discarded()) check(value, input);
  check(nlohmann::ordered_json(toValidUtf8(input)), input);
  return 0;
}
