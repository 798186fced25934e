// The fuzzers judge generated scripts by how a JavaScript engine would read
// them; these cases make sure that reading is right, or a broken script
// could pass unnoticed.
#include <gtest/gtest.h>

#include "js_tokens.h"

namespace qovin::fuzz {
namespace {

TEST(JsTokensTest, StringValuesFollowTheLanguageEscapes) {
  const struct {
    const char* source;
    const char* value;
  } cases[] = {
      {R"('a\'b\\c')", "a'b\\c"},
      {R"("\"\/\b\f\n\r\t\v")", "\"/\b\f\n\r\t\v"},
      {R"('\x41\u00e9\u{1F600}\uD83D\uDE00')", "A\xC3\xA9\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
      {"'a\\\nb'", "ab"},                      // line continuation
      {"'\xE2\x80\xA8'", "\xE2\x80\xA8"},      // U+2028 may stand in a string
      {R"('\q\'')", "q'"},                     // identity escape
      {R"("\ud800")", "\xED\xA0\x80"},         // a lone surrogate keeps a form no valid UTF-8 has
  };
  for (const auto& c : cases) {
    const auto tokens = tokenizeJs(c.source);
    ASSERT_EQ(tokens.size(), 1u) << c.source;
    EXPECT_EQ(tokens[0].kind, JsToken::Kind::String) << c.source;
    EXPECT_EQ(tokens[0].value, c.value) << c.source;
  }
  EXPECT_EQ(tokenizeJs(R"("\0")")[0].value, std::string(1, '\0'));
}

TEST(JsTokensTest, BreakingOutOfAStringChangesTheTokens) {
  const auto safe = tokenizeJs(R"(window["a\"];alert(1);//"])");
  const auto broken = tokenizeJs(R"(window["a"];alert(1);//"])");
  ASSERT_EQ(safe.size(), 4u);
  EXPECT_EQ(safe[2].value, "a\"];alert(1);//");
  EXPECT_GT(broken.size(), safe.size());
  EXPECT_EQ(broken.back().kind, JsToken::Kind::Comment);
  for (const char* invalid : {"'a\nb'", "'open", "`t${x}`", "'\\1'", "a\xC2\xA0" "b", "1x"}) {
    EXPECT_EQ(tokenizeJs(invalid).back().kind, JsToken::Kind::Invalid) << invalid;
  }
}

TEST(JsTokensTest, LiteralsEvaluateLikeTheEngine) {
  const auto value = evaluateLiteral(tokenizeJs(R"({"a":[1,-2.5e-3,true,null],"b":"\u00e9","c":{}})"));
  ASSERT_TRUE(value);
  EXPECT_EQ(value->value, nlohmann::json::parse(R"({"a":[1,-0.0025,true,null],"b":"é","c":{}})"));
  EXPECT_FALSE(value->setsPrototype);
  EXPECT_TRUE(evaluateLiteral(tokenizeJs(R"({"__proto__":{"x":1}})"))->setsPrototype);
  for (const char* notLiteral : {"[1,2", "{a:1}", "[1]]", "x", "-\"1\"", "{\"a\" 1}", "[1](0)"}) {
    EXPECT_FALSE(evaluateLiteral(tokenizeJs(notLiteral))) << notLiteral;
  }
}

}  // namespace
}  // namespace qovin::fuzz
