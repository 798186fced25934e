#include <gtest/gtest.h>

#include "config/app_context.h"
#include "base/regex.h"
#include "base/unicode.h"

namespace qovin {
namespace {

TEST(EventNameRule, AcceptsAlphanumericsOfAnyScriptAndFourPunctuationMarks) {
  for (const char* name : {"", "host://resize", "a-b_c/d:e", "事件", "ünïcödé", "٣٤", "Ⅻ", "x²"}) {
    EXPECT_TRUE(isEventNameText(name)) << name;
  }
}

TEST(EventNameRule, RefusesEverythingThatCouldEndAStringLiteralOrInjectScript) {
  for (const char* name : {"a b", "a'b", "a\"b", "a\\b", "a\nb", "a.b", "a;b", "</script>", "a\u2028b", "a\u200db",
                           "\xff", "a\xc3"}) {
    EXPECT_FALSE(isEventNameText(name)) << name;
  }
  EXPECT_FALSE(isEventNameText(std::string("a\0b", 3)));
}

TEST(LinkPattern, FollowsIcuSemantics) {
  auto pattern = Regex::compile(kLinkOpenPattern);
  ASSERT_TRUE(pattern.ok()) << pattern.error().describe();
  struct Case {
    const char* link;
    bool passes;
  };
  const Case cases[] = {
      {"https://a", false},              // one word character and nothing after it
      {"https://ab", true},
      {"http://example.com/x?y#z", true},
      {"mailto:ann@example.com", true},
      {"tel:+4930123", false},           // "+" is not a word character
      {"tel:4930123", true},
      {"HTTPS://example.com", false},    // case-sensitive
      {"ftp://example.com", false},
      {"javascript:alert(1)", false},
      {" https://example.com", false},   // "^" anchors at the very start
      {"https://例子.测试", true},        // \w covers every script
      {"https://\u0301x", true},          // a combining mark is a word character
      {"https://a\nb", false},            // "." does not match a line feed
      {"https://ab\nanything", true},     // no end anchor
  };
  for (const auto& c : cases) EXPECT_EQ(pattern->search(c.link), c.passes) << c.link;
  EXPECT_EQ(pattern->source(), kLinkOpenPattern);
}

TEST(LinkPattern, InvalidPatternIsAnError) {
  auto pattern = Regex::compile("(unclosed");
  ASSERT_FALSE(pattern.ok());
  EXPECT_NE(pattern.error().message.find("invalid regular expression"), std::string::npos);
}

TEST(Utf8, InvalidSequencesBecomeReplacementCharacters) {
  EXPECT_EQ(toValidUtf8("a\xff" "b"), "a\uFFFD" "b");
  EXPECT_EQ(toValidUtf8("\xe6\x97"), "\uFFFD");                     // truncated: one maximal subpart
  EXPECT_EQ(toValidUtf8("\xed\xa0\x80"), "\uFFFD\uFFFD\uFFFD");     // encoded surrogate
  EXPECT_EQ(toValidUtf8("智能"), "智能");
  EXPECT_EQ(utf8ToUtf16("a😀"), u"a😀");
}

}  // namespace
}  // namespace qovin
