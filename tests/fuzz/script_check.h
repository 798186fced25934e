#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qovin::fuzz {

// Checks that `script` is `reference` with its one number token 0 replaced
// by an expression the engine reads as `expected`: the same tokens before
// and after, and between them either a literal or JSON.parse('…') of a text
// that parses to `expected`. A "__proto__" member in a literal is exempt from
// the value comparison (an object literal makes it the prototype; the tokens
// are still checked).
void expectEmbeddedValue(const std::string& script, const std::string& reference, const nlohmann::json& expected,
                         std::string_view input);

// Checks that `script` has the tokens of `reference`, where each string
// token whose value is a key of `substitutes` carries that key's value instead.
void expectSameShape(const std::string& script, const std::string& reference,
                     const std::vector<std::pair<std::string, std::string>>& substitutes, std::string_view input);

}  // namespace qovin::fuzz
