/*
 * Pins down the helpers that turn parsed JSON into typed fields, and the exact error texts they
 * give. Input mostly goes through the real reader first, because the kind it picks for a number
 * decides which error a field reports. The tests start with the wording for a single value, go on
 * to the error builders and end with the field readers, whose messages are made of the same
 * phrases. A field reader returns either a value or an error with a message.
 */
#include "base/json_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "base/json_reader.h"

namespace qovin::json {
namespace {

using Json = nlohmann::json;

// Values as the reader produces them, so number kinds are the real ones.
Json read(std::string_view text) {
  ReadResult result = readJson(text);
  EXPECT_TRUE(result.ok()) << text;
  // A failed expectation does not end this helper, so a rejected text yields null here and
  // document() is not called on a failed result.
  return result.ok() ? std::move(result).document().value : Json();
}

TEST(JsonDecode, DescribesEachKindOfValue) {
  // The number's kind comes from the reader, not from how the description looks: `100.0` prints as
  // `100` but is still called floating point, and 18446744073709551616, one above the largest u64,
  // has already become a float. Arrays and objects are described by kind alone, without their
  // contents.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"null", "null"},
      {"true", "boolean `true`"},
      {"false", "boolean `false`"},
      {"5", "integer `5`"},
      {"-5", "integer `-5`"},
      {"18446744073709551615", "integer `18446744073709551615`"},
      {"-9223372036854775808", "integer `-9223372036854775808`"},
      {"1.5", "floating point `1.5`"},
      {"-0.1", "floating point `-0.1`"},
      {"100.0", "floating point `100`"},
      {"1e300", "floating point `1e+300`"},
      {"18446744073709551616", "floating point `18446744073709551616`"},
      {R"("abc")", R"(string "abc")"},
      {R"("a\"b\\c\n\u0001é")", R"(string "a\"b\\c\n\u0001é")"},
      {"[1]", "sequence"},
      {"[]", "sequence"},
      {R"({"a":1})", "map"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(describeKind(read(text)), expected) << text;
}

TEST(JsonDecode, BuildsErrorTexts) {
  EXPECT_EQ(invalidType(read("5"), "a borrowed string"), "invalid type: integer `5`, expected a borrowed string");
  EXPECT_EQ(invalidType(read("null"), "a borrowed string"), "invalid type: null, expected a borrowed string");
  EXPECT_EQ(invalidType(read("[]"), "a borrowed string"), "invalid type: sequence, expected a borrowed string");
  EXPECT_EQ(invalidType(read("{}"), "a borrowed string"), "invalid type: map, expected a borrowed string");
  // An invalid value has an acceptable kind but lies out of range, as -1 does for u64; an invalid
  // type has the wrong kind altogether.
  EXPECT_EQ(invalidValue(read("-1"), "u64"), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(missingField("path"), "missing field `path`");
  EXPECT_EQ(duplicateField("cmd"), "duplicate field `cmd`");
}

TEST(JsonDecode, ListsAllowedVariantsInThreeForms) {
  const std::vector<std::string_view> three = {"Window", "App", "Notification"};
  EXPECT_EQ(unknownVariant("Fs", three), "unknown variant `Fs`, expected one of `Window`, `App`, `Notification`");
  EXPECT_EQ(unknownVariant("Fs", std::vector<std::string_view>{"Window", "App"}),
            "unknown variant `Fs`, expected `Window` or `App`");
  EXPECT_EQ(unknownVariant("Fs", std::vector<std::string_view>{"Window"}), "unknown variant `Fs`, expected `Window`");
  // With nothing allowed the `expected` part gives way to a wording of its own, so the empty list
  // is a fourth case beside one, two and several names.
  EXPECT_EQ(unknownVariant("Fs", {}), "unknown variant `Fs`, there are no variants");
}

// The name is what stands between the backquotes after the leading `unknown variant`. It may hold
// spaces or be empty, and an empty name differs from nullopt, which means that the text is not
// such an error or lacks the closing backquote.
TEST(JsonDecode, ExtractsTheUnknownVariantName) {
  const std::vector<std::string_view> allowed = {"a", "b", "c"};
  EXPECT_EQ(unknownVariantName(unknownVariant("set title", allowed)), "set title");
  EXPECT_EQ(unknownVariantName(unknownVariant("", allowed)), "");
  EXPECT_EQ(unknownVariantName("unknown variant `x`"), "x");
  EXPECT_EQ(unknownVariantName("unknown variant `unterminated"), std::nullopt);
  EXPECT_EQ(unknownVariantName("unknown variant"), std::nullopt);
  EXPECT_EQ(unknownVariantName("missing field `x`"), std::nullopt);
  // The phrase counts only at the start of the message; here it is part of a string value quoted
  // by another error.
  EXPECT_EQ(unknownVariantName("invalid type: string \"unknown variant `x`\", expected u64"), std::nullopt);
}

TEST(JsonDecode, ReadsStringFields) {
  const Json object = read(R"({"path": "/tmp/a", "n": null, "i": 7, "s": [], "m": {}})");
  EXPECT_EQ(requiredString(object, "path").value(), "/tmp/a");
  EXPECT_EQ(requiredString(object, "absent").error().message, "missing field `absent`");
  EXPECT_EQ(requiredString(object, "n").error().message, "invalid type: null, expected a string");
  EXPECT_EQ(requiredString(object, "i").error().message, "invalid type: integer `7`, expected a string");
  EXPECT_EQ(requiredString(object, "s").error().message, "invalid type: sequence, expected a string");

  EXPECT_EQ(optionalString(object, "path").value(), "/tmp/a");
  // An absent member and an explicit null both give a successful result holding nullopt, but any
  // other non-string kind, such as the map below, is still an error.
  EXPECT_EQ(optionalString(object, "absent").value(), std::nullopt);
  EXPECT_EQ(optionalString(object, "n").value(), std::nullopt);
  EXPECT_EQ(optionalString(object, "m").error().message, "invalid type: map, expected a string");
  // Something that is not an object has no fields at all.
  EXPECT_EQ(requiredString(read("[1]"), "path").error().message, "missing field `path`");
}

TEST(JsonDecode, ReadsUnsignedFields) {
  // `over32` is 2^32, one above the u32 maximum, and `big` is 2^64, one above the u64 maximum. The
  // first stays an integer and fails as an invalid value for u32; the second is read as a float
  // and fails as an invalid type. `1.0` is refused as well, although its value is whole.
  const Json object = read(R"({"zero": 0, "max": 18446744073709551615, "u32max": 4294967295, "over32": 4294967296,
                               "neg": -1, "float": 1.0, "text": "1", "big": 18446744073709551616})");
  EXPECT_EQ(requiredU64(object, "zero").value(), 0u);
  EXPECT_EQ(requiredU64(object, "max").value(), 18446744073709551615u);
  EXPECT_EQ(requiredU64(object, "neg").error().message, "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(requiredU64(object, "float").error().message, "invalid type: floating point `1`, expected u64");
  EXPECT_EQ(requiredU64(object, "big").error().message,
            "invalid type: floating point `18446744073709551616`, expected u64");
  EXPECT_EQ(requiredU64(object, "text").error().message, R"(invalid type: string "1", expected u64)");
  EXPECT_EQ(requiredU64(object, "absent").error().message, "missing field `absent`");

  EXPECT_EQ(requiredU32(object, "u32max").value(), 4294967295u);
  EXPECT_EQ(requiredU32(object, "over32").error().message, "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(requiredU32(object, "max").error().message,
            "invalid value: integer `18446744073709551615`, expected u32");
  EXPECT_EQ(requiredU32(object, "neg").error().message, "invalid value: integer `-1`, expected u32");
  EXPECT_EQ(requiredU32(object, "float").error().message, "invalid type: floating point `1`, expected u32");
  EXPECT_EQ(requiredU32(object, "absent").error().message, "missing field `absent`");
  // Signed values that are not negative count too (values built in code).
  EXPECT_EQ(requiredU32(Json{{"n", 3}}, "n").value(), 3u);
}

TEST(JsonDecode, ReadsObjectFields) {
  const Json object = read(R"({"options": {"title": "x"}, "list": [1]})");
  const auto options = requiredObject(object, "options", "WindowOptions");
  ASSERT_TRUE(options.ok());
  // The result points at the member inside `object` and is not a copy, so it can be used only as
  // long as that object lives.
  EXPECT_EQ(*options, &object["options"]);
  EXPECT_EQ(requiredObject(object, "list", "WindowOptions").error().message,
            "invalid type: sequence, expected struct WindowOptions");
  EXPECT_EQ(requiredObject(object, "absent", "WindowOptions").error().message, "missing field `absent`");

  // This check looks at the value itself, not at one of its members; the struct name serves only
  // for the message.
  EXPECT_TRUE(expectStruct(object, "Payload").ok());
  EXPECT_EQ(expectStruct(read(R"("x")"), "Payload").error().message,
            R"(invalid type: string "x", expected struct Payload)");
}

}  // namespace
}  // namespace qovin::json
