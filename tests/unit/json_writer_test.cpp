#include "base/json_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/json_reader.h"
#include "fake/same_text.h"
#include "json_reader_check.h"

namespace qovin::json {
namespace {

using Json = nlohmann::json;
using namespace std::string_literals;

TEST(JsonWriter, EscapesOnlyQuoteBackslashAndControlCharacters) {
  std::string controls;
  for (int c = 0; c < 0x20; ++c) controls += static_cast<char>(c);
  EXPECT_EQ(quoteJsonString(controls),
            R"("\u0000\u0001\u0002\u0003\u0004\u0005\u0006\u0007\b\t\n\u000b\f\r\u000e\u000f)"
            R"(\u0010\u0011\u0012\u0013\u0014\u0015\u0016\u0017\u0018\u0019\u001a\u001b\u001c\u001d\u001e\u001f")");

  EXPECT_EQ(quoteJsonString(R"(say "hi" \ bye)"), R"("say \"hi\" \\ bye")");
  EXPECT_EQ(quoteJsonString(""), R"("")");
  // '/', DEL, U+2028, U+2029 and everything else beyond ASCII pass unchanged.
  const std::string plain =
      " !#$%&'()*+,-./09:;<=>?@AZ[]^_`az{|}~\x7F\xC3\xA9\xE2\x80\xA8\xE2\x80\xA9\xEF\xBF\xBF\xF0\x9F\x98\x80";
  EXPECT_EQ(quoteJsonString(plain), "\"" + plain + "\"");
}

TEST(JsonWriter, ReplacesInvalidUtf8WithReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a\xFF" "b", "a" + fffd + "b"},
      {"\xE2\x82", fffd},                            // one truncated sequence, one mark
      {"\xF0\x80\x80", fffd + fffd + fffd},          // F0 cannot be followed by 80
      {"\xED\xA0\x80", fffd + fffd + fffd},          // an encoded surrogate
      {"\xC3\xA9\x80\n", "\xC3\xA9" + fffd + "\\n"}, // valid, stray continuation, escaped LF
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(quoteJsonString(input), "\"" + expected + "\"") << input;
  }
  // Keys get the same treatment, and nothing throws.
  const Json object = {{"k\xFF", "v\xC0"}};
  EXPECT_EQ(toJsonText(object), "{\"k" + fffd + "\":\"v" + fffd + "\"}");
}

// The writer passes over plain ASCII eight bytes at a time: a byte that
// needs escaping or replacing must be found wherever it sits in such a word.
TEST(JsonWriter, EveryByteAtEveryPlaceOfALongStringReadsBack) {
  const std::string plain = "abcdefghijklmnopq";
  for (std::size_t at = 0; at < plain.size(); ++at) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string text = plain;
      text[at] = static_cast<char>(byte);
      // Alone among ASCII, any byte from 0x80 up is ill-formed: one U+FFFD.
      std::string expected = text;
      if (byte >= 0x80) expected.replace(at, 1, "\xEF\xBF\xBD");
      const ReadResult read = readJson(quoteJsonString(text));
      ASSERT_TRUE(read.ok()) << at << " " << byte << ": " << read.error().message();
      EXPECT_EQ(read.document().value, expected) << at << " " << byte;
    }
  }
}

TEST(JsonWriter, WritesNumbersExactly) {
  const std::vector<std::pair<Json, std::string>> cases = {
      {Json(0), "0"},
      {Json(-5), "-5"},
      {Json(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {Json(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {Json(1.5), "1.5"},
      {Json(0.1), "0.1"},
      {Json(0.1 + 0.2), "0.30000000000000004"},
      {Json(100.0), "100.0"},  // stays a float when read back
      {Json(-0.0), "-0.0"},
      {Json(1e300), "1e+300"},
      {Json(5e-324), "5e-324"},
      {Json(1.7976931348623157e308), "1.7976931348623157e+308"},
      {Json(std::numeric_limits<double>::infinity()), "null"},
      {Json(-std::numeric_limits<double>::infinity()), "null"},
      {Json(std::nan("")), "null"},
  };
  for (const auto& [value, expected] : cases) EXPECT_EQ(toJsonText(value), expected) << expected;
}

TEST(JsonWriter, WritesCompactStructures) {
  EXPECT_EQ(toJsonText(Json::array()), "[]");
  EXPECT_EQ(toJsonText(Json::object()), "{}");
  EXPECT_EQ(toJsonText(nullptr), "null");
  const Json value = {{"b", {1, "two", nullptr, true, false, Json::array(), Json::object()}},
                      {"a", {{"nested", {{"deeper", Json::array({Json::array()})}}}}}};
  EXPECT_EQ(toJsonText(value), R"({"a":{"nested":{"deeper":[[]]}},"b":[1,"two",null,true,false,[],{}]})");
}

TEST(JsonWriter, WritesValuesOfAnyDepth) {
  // Values built by our own code have no depth limit; the writer keeps its
  // own stack rather than recursing.
  constexpr int kDepth = 100000;
  Json value = Json::array();
  for (int i = 1; i < kDepth; ++i) {
    Json outer = Json::array();
    outer.push_back(std::move(value));
    value = std::move(outer);
  }
  EXPECT_SAME_TEXT(toJsonText(value), std::string(kDepth, '[') + std::string(kDepth, ']'));
}

TEST(JsonWriter, RoundTripsThroughTheReader) {
  const std::string text = R"({
    "cmd": "plugin:fs|read_text",
    "ids": [0, -0, 1, -1, 9223372036854775807, 9223372036854775808, 18446744073709551615, -9223372036854775808],
    "floats": [0.5, -2.5e-8, 1e300, 100.0, 18446744073709551616, 1.7976931348623157e308, 5e-324],
    "text": "tab\there \"quoted\" back\\slash \/ \u0000\u001f\u007f \u2028 \u00e9\uD83D\uDE00 日本",
    "flags": [true, false, null],
    "nested": {"a": [[], {}, [{"b": [1, {"c": "d"}]}]]}
  })";
  const ReadResult first = readJson(text);
  ASSERT_TRUE(first.ok()) << first.error().message();
  const std::string written = toJsonText(first.document().value);
  const ReadResult second = readJson(written);
  ASSERT_TRUE(second.ok()) << second.error().message() << "\n" << written;
  EXPECT_TRUE(fuzz::identical(first.document().value, second.document().value)) << written;
  EXPECT_EQ(toJsonText(second.document().value), written);
}

}  // namespace
}  // namespace qovin::json
