/*
 * Judges a generated script by splitting it and a reference script into tokens and comparing the
 * two lists. expectEmbeddedValue lets a 0 in the reference stand for an expression, matches the
 * tokens around it from both ends and evaluates what lies between. expectSameShape wants lists of
 * equal length and swaps placeholder strings for their values first. Both abort through fail at
 * the first mismatch, so each step can build on the checks before it.
 */
#include "script_check.h"

#include <vector>

#include "finding.h"
#include "js_tokens.h"

namespace qovin::fuzz {
namespace {

bool isToken(const JsToken& token, JsToken::Kind kind, std::string_view text) {
  return token.kind == kind && token.text == text;
}

}  // namespace

void expectEmbeddedValue(const std::string& script, const std::string& reference, const nlohmann::json& expected,
                         std::string_view input) {
  const auto tokens = tokenizeJs(script);
  const auto shape = tokenizeJs(reference);
  // The first 0 token is taken as the hole, so the reference must not have another number 0 ahead
  // of it.
  std::size_t hole = 0;
  while (hole < shape.size() && !isToken(shape[hole], JsToken::Kind::Number, "0")) ++hole;
  if (hole == shape.size()) fail("reference without a 0 token: " + reference, input);
  const std::size_t after = shape.size() - hole - 1;
  // With 10 reference tokens and the hole at index 4, 4 come before and 5 after, so the script
  // needs at least 10. In a shorter one the two matches could overlap and the length of `middle`
  // would wrap around.
  if (tokens.size() < hole + after + 1) fail("script too short: " + describeTokens(tokens), input);
  for (std::size_t i = 0; i < hole; ++i) {
    if (!tokens[i].sameAs(shape[i])) fail("script changed before the value: " + describeTokens(tokens), input);
  }
  for (std::size_t i = 0; i < after; ++i) {
    if (!tokens[tokens.size() - 1 - i].sameAs(shape[shape.size() - 1 - i])) {
      fail("script changed after the value: " + describeTokens(tokens), input);
    }
  }
  const std::span<const JsToken> middle(tokens.data() + hole, tokens.size() - hole - after);

  using Kind = JsToken::Kind;
  if (middle.size() == 6 && isToken(middle[0], Kind::Identifier, "JSON") && isToken(middle[1], Kind::Punctuator, ".") &&
      isToken(middle[2], Kind::Identifier, "parse") && isToken(middle[3], Kind::Punctuator, "(") &&
      middle[4].kind == Kind::String && isToken(middle[5], Kind::Punctuator, ")")) {
    const auto parsed = nlohmann::json::parse(middle[4].value, nullptr, false);
    if (parsed.is_discarded()) fail("JSON.parse would throw on: " + middle[4].value.substr(0, 200), input);
    if (parsed != expected) fail("JSON.parse gives another value", input);
    return;
  }
  const auto literal = evaluateLiteral(middle);
  if (!literal) fail("the embedded expression is not a literal: " + describeTokens(middle), input);
  if (!literal->setsPrototype && literal->value != expected) {
    // A string may hold a lone surrogate, which is not valid UTF-8 and makes a plain dump throw;
    // replacing it lets the report come out.
    fail("the literal gives another value: " + literal->value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
         input);
  }
}

void expectSameShape(const std::string& script, const std::string& reference,
                     const std::vector<std::pair<std::string, std::string>>& substitutes, std::string_view input) {
  const auto tokens = tokenizeJs(script);
  const auto shape = tokenizeJs(reference);
  if (tokens.size() != shape.size()) fail("token count changed: " + describeTokens(tokens), input);
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    JsToken want = shape[i];
    for (const auto& [placeholder, value] : substitutes) {
      // Changing the value is enough, since sameAs ignores the source text of strings.
      if (want.kind == JsToken::Kind::String && want.value == placeholder) want.value = value;
    }
    if (!tokens[i].sameAs(want)) fail("token " + std::to_string(i) + " changed: " + describeTokens(tokens), input);
  }
}

}  // namespace qovin::fuzz
