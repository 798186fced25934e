#pragma once

#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace qovin::json {

// Compact JSON text of `value`, the form scripts run in pages receive.
// Strings escape only what RFC 8259 requires: `"`, `\` and U+0000..U+001F,
// the latter as \b \f \n \r \t where those exist and as \u00xx otherwise; every
// other character, '/' and U+2028 included, is written as it is. Invalid UTF-8
// in a string or key becomes U+FFFD, one per maximal ill-formed subpart. Floats
// take the shortest text that reads back to the same double, and keep a
// fraction or exponent so they read back as floats; a non-finite float is
// written `null`. The walk is iterative, so any depth is safe. Never throws
// except std::bad_alloc.
std::string toJsonText(const nlohmann::json& value);
// The same for values whose object members keep their insertion order (the
// host's own answers, whose field order is part of what pages see).
// (A template only so that other arguments still pick the overload above.)
std::string toOrderedJsonText(const nlohmann::ordered_json& value);
template <typename Json, std::enable_if_t<std::is_same_v<Json, nlohmann::ordered_json>, int> = 0>
std::string toJsonText(const Json& value) {
  return toOrderedJsonText(value);
}

// Appends the ordered value's text to `out`, so that a text can begin with
// something else without copying the JSON after it.
void appendJsonText(std::string& out, const nlohmann::ordered_json& value);

// `text` as a JSON string literal, quotes included, escaped as above.
std::string quoteJsonString(std::string_view text);

}  // namespace qovin::json
