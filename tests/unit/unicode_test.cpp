#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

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
  // The program compiles this pattern on its first search; it must behave
  // exactly as the one compiled up front.
  const Regex deferred = Regex::deferred(kLinkOpenPattern);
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
  for (const auto& c : cases) {
    EXPECT_EQ(pattern->search(c.link), c.passes) << c.link;
    EXPECT_EQ(deferred.search(c.link), c.passes) << "deferred: " << c.link;
  }
  EXPECT_EQ(pattern->source(), kLinkOpenPattern);
  EXPECT_EQ(deferred.source(), kLinkOpenPattern);
}

TEST(LinkPattern, DeferredPatternCompilesOnceUnderConcurrentFirstSearches) {
  // Link checks run on pool threads: several may be the first at once.
  const Regex deferred = Regex::deferred(kLinkOpenPattern);
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int i = 0; i < 4; ++i) {
    threads.emplace_back([&] {
      for (int j = 0; j < 50; ++j) {
        if (!deferred.search("https://example.com") || deferred.search("ftp://example.com")) ++wrong;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(LinkPattern, InvalidPatternIsAnError) {
  auto pattern = Regex::compile("(unclosed");
  ASSERT_FALSE(pattern.ok());
  EXPECT_NE(pattern.error().message.find("invalid regular expression"), std::string::npos);
  // Deferred, the same mistake lets no link through rather than any.
  const Regex deferred = Regex::deferred("(unclosed");
  EXPECT_FALSE(deferred.search("(unclosed"));
  EXPECT_FALSE(deferred.search("https://example.com"));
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
