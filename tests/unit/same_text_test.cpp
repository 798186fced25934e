/*
 * Checks the text comparison that other tests use for long strings. Equal texts must pass, and
 * unequal ones must give a message with both labels, both sizes, the first differing byte and a
 * short escaped excerpt of each side. Texts of a mebibyte are used so that a message repeating its
 * input would be plainly too long.
 */
#include "fake/same_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qovin {
namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// Returns the message of a comparison that has to fail. The check is an EXPECT because gtest's
// ASSERT macros cannot be used in a function that returns a value.
std::string failureOf(const std::string& actual, const std::string& expected) {
  const auto result = fake::sameText("actual", "expected", actual, expected);
  EXPECT_FALSE(result) << "texts of " << actual.size() << " and " << expected.size() << " bytes compared the same";
  return result.message();
}

TEST(SameText, EqualTextsPass) {
  EXPECT_TRUE(fake::sameText("a", "b", "", ""));
  EXPECT_TRUE(fake::sameText("a", "b", std::string(kMiB, 'n'), std::string(kMiB, 'n')));
  EXPECT_SAME_TEXT(std::string(kMiB, 'n'), std::string(kMiB, 'n'));
}

// A failure names both texts, their sizes and the first differing byte, with
// a few bytes around it: never the megabytes themselves.
TEST(SameText, ADifferenceIsShownBySizesAndPlace) {
  struct Case {
    std::string actual;
    std::string expected;
    std::string message;
  };
  std::string changed(kMiB, 'n');
  changed[kMiB / 2] = 'X';
  // An excerpt holds up to 16 bytes before the difference and up to 16 from it on, with dots only
  // on a side where text was cut off. Changing byte 524288 therefore shows 16 n's, the X and 15
  // more n's. Strings with an embedded zero byte need the explicit length, or they would end at
  // that byte.
  const Case cases[] = {
      {changed, std::string(kMiB, 'n'),
       "texts differ: actual is 1048576 bytes, expected is 1048576 bytes; first difference at byte 524288: "
       "...\"nnnnnnnnnnnnnnnnXnnnnnnnnnnnnnnn\"... against ...\"nnnnnnnnnnnnnnnnnnnnnnnnnnnnnnnn\"..."},
      // One is the other and more: they part where the shorter ends.
      {std::string(kMiB, 'n') + "!", std::string(kMiB, 'n'),
       "texts differ: actual is 1048577 bytes, expected is 1048576 bytes; first difference at byte 1048576: "
       "...\"nnnnnnnnnnnnnnnn!\" against ...\"nnnnnnnnnnnnnnnn\""},
      {"", "x", "texts differ: actual is 0 bytes, expected is 1 bytes; first difference at byte 0: \"\" against \"x\""},
      {"ab", "aB", "texts differ: actual is 2 bytes, expected is 2 bytes; first difference at byte 1: \"ab\" against \"aB\""},
      // Bytes that would not show, or would confuse the quotes, are escaped.
      {std::string("a\n\"\\\x01\xE4\xBD\xA0", 8), "a", "texts differ: actual is 8 bytes, expected is 1 bytes; "
       "first difference at byte 1: \"a\\n\\\"\\\\\\x01\\xE4\\xBD\\xA0\" against \"a\""},
      {std::string("a\0b", 3), std::string("a\0c", 3),
       "texts differ: actual is 3 bytes, expected is 3 bytes; first difference at byte 2: \"a\\x00b\" against "
       "\"a\\x00c\""},
  };
  for (const auto& c : cases) {
    const std::string message = failureOf(c.actual, c.expected);
    EXPECT_EQ(message, c.message) << c.actual.size() << " against " << c.expected.size() << " bytes";
    // States the limit apart from the exact text, so a new case that expects a long message fails
    // too.
    EXPECT_LT(message.size(), 300u);
  }
}

TEST(SameText, NamesTheExpressionsCompared) {
  const std::string name(kMiB, 'n');
  // The labels can be source expressions with quotes of their own and are printed unescaped.
  // "Hello, " adds 7 bytes to 1048576, so the shorter text ends at 1048583, which is also where
  // the two part.
  const auto result = fake::sameText("reply.text", "\"Hello, \" + name", "Hello, " + name, "Hello, " + name + "!");
  ASSERT_FALSE(result);
  EXPECT_TRUE(std::string(result.message()).starts_with("texts differ: reply.text is 1048583 bytes, \"Hello, \" + name "
                                                        "is 1048584 bytes; first difference at byte 1048583: "))
      << result.message();
}

}  // namespace
}  // namespace qovin
