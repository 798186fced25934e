#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace qovin::fuzz {

// A token of the small JavaScript subset the host's generated scripts use.
// The fuzzers compare scripts by these tokens, read the way a JavaScript
// engine reads them, so an input that ends a string literal early or slips
// in code changes the token sequence.
struct JsToken {
  enum class Kind { Identifier, Number, String, Punctuator, Comment, Invalid };
  Kind kind = Kind::Invalid;
  std::string text;   // the source text of the token
  std::string value;  // strings: the value as the engine sees it, in UTF-8
                      // (a lone surrogate as its 3-byte form, never valid UTF-8)

  // Same kind and, for strings, the same value; otherwise the same text.
  bool sameAs(const JsToken& other) const;
};

std::vector<JsToken> tokenizeJs(std::string_view source);

std::string describeTokens(std::span<const JsToken> tokens);

// The value a JavaScript engine builds from tokens that form a literal made
// only of object and array literals with string keys, strings, numbers, a
// leading minus, true, false and null. Nothing when the tokens are anything
// else. `setsPrototype` reports a "__proto__" member, which an object literal
// turns into the object's prototype rather than a member.
struct LiteralValue {
  nlohmann::json value;
  bool setsPrototype = false;
};
std::optional<LiteralValue> evaluateLiteral(std::span<const JsToken> tokens);

}  // namespace qovin::fuzz
