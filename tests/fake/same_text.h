#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

namespace qovin::fake {

// A few bytes of `text` around `at`, quoted, with everything but printable
// ASCII escaped, so that a byte that differs is seen whatever it is.
inline std::string textAround(std::string_view text, std::size_t at) {
  constexpr std::size_t kBefore = 16;
  constexpr std::size_t kAfter = 16;
  const std::size_t from = at > kBefore ? at - kBefore : 0;
  const std::size_t to = std::min(text.size(), at + kAfter);
  std::string out = from > 0 ? "...\"" : "\"";
  for (std::size_t i = from; i < to; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  out += '"';
  if (to < text.size()) out += "...";
  return out;
}

// gtest's EXPECT_EQ prints both texts whole when they differ: megabytes of
// log for a megabyte text. This says how long each is and where they first
// part, with a few bytes around that place. Use through EXPECT_SAME_TEXT.
inline ::testing::AssertionResult sameText(const char* actualExpression, const char* expectedExpression,
                                           std::string_view actual, std::string_view expected) {
  const std::size_t shorter = std::min(actual.size(), expected.size());
  const std::size_t at =
      static_cast<std::size_t>(std::mismatch(actual.begin(), actual.begin() + shorter, expected.begin()).first -
                               actual.begin());
  if (at == shorter && actual.size() == expected.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "texts differ: " << actualExpression << " is " << actual.size()
                                       << " bytes, " << expectedExpression << " is " << expected.size()
                                       << " bytes; first difference at byte " << at << ": "
                                       << textAround(actual, at) << " against " << textAround(expected, at);
}

}  // namespace qovin::fake

// EXPECT_EQ for texts that may be long: on failure, sizes and the first
// differing byte instead of the texts.
#define EXPECT_SAME_TEXT(actual, expected) EXPECT_PRED_FORMAT2(::qovin::fake::sameText, actual, expected)
#define ASSERT_SAME_TEXT(actual, expected) ASSERT_PRED_FORMAT2(::qovin::fake::sameText, actual, expected)
