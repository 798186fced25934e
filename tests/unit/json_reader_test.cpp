/*
 * Fixes what the JSON reader accepts, how it types numbers, and the exact message and position of
 * every error listed here. Most tests are tables run through readJson, either directly or through
 * a helper that flattens the outcome to one string. Other tests cover repeated members, the
 * recorded end positions of top-level members, the nesting limit and very large inputs. The last
 * two sweep over all truncations and all one-byte changes of a sample document, to reach states
 * that the tables do not list.
 */
#include "base/json_reader.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qovin::json {
namespace {

using Json = nlohmann::json;
using namespace std::string_literals;

// The error message, or the accepted value's text.
std::string outcomeOf(std::string_view text, const ReadOptions& options = {}) {
  // The prefix keeps an accepted value from being mistaken for an error text. dump() writes object
  // members in key order, not in the order of the input, so expected texts must list them sorted:
  // `{"x":1,"cmd":"a","x":2}` comes out with `cmd` first.
  const ReadResult read = readJson(text, options);
  if (read.ok()) return "accepted: " + read.document().value.dump();
  return read.error().message();
}

TEST(JsonReader, ReadsEveryKindOfValue) {
  struct Case {
    std::string text;
    Json expected;
  };
  // Besides the plain kinds, the table holds whitespace around a value, each short escape, a
  // surrogate pair joined into one four-byte character, and raw U+2028 and 0x7F, which may stand
  // unescaped in a string. The escaped NUL needs the `s` suffix on its expected text, or the
  // literal would end at the NUL and compare as empty.
  const std::vector<Case> cases = {
      {"null", nullptr},
      {" true ", true},
      {"\tfalse\r\n", false},
      {R"("")", ""},
      {R"("a\"b\\c\/d\b\f\n\r\t")", "a\"b\\c/d\b\f\n\r\t"},
      {R"("\u0041\u00e9\u20AC\uD83D\uDE00")", "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"\"\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80\x7F\"", "\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80\x7F"},
      {R"("\u0000")", "\0"s},
      {"[]", Json::array()},
      {"{}", Json::object()},
      {R"([1, [2, [3]], {"a": {"b": []}}])", Json::parse(R"([1, [2, [3]], {"a": {"b": []}}])")},
      {R"({"b": 1, "a": [true, null, "x"], "c": {"d": -2.5}})",
       Json{{"a", {true, nullptr, "x"}}, {"b", 1u}, {"c", {{"d", -2.5}}}}},
  };
  for (const auto& c : cases) {
    const ReadResult read = readJson(c.text);
    ASSERT_TRUE(read.ok()) << c.text << ": " << read.error().message();
    // Equality in nlohmann's json ignores the kind of a number, so 1 equals 1u here; the kinds are
    // checked in the next test.
    EXPECT_EQ(read.document().value, c.expected) << c.text;
  }
}

// Non-negative literals are unsigned and negative ones signed, so a u64 field
// accepts exactly the unsigned values; what fits neither becomes a float.
TEST(JsonReader, TypesNumbersByRange) {
  struct Case {
    std::string text;
    Json::value_t type;
    Json expected;
  };
  // The cases sit on both sides of each limit: 18446744073709551615 is still unsigned and the next
  // integer is a float, and -9223372036854775808 is still signed while the one below it is a
  // float. `-0` counts as unsigned zero despite its sign. A number too small for a double, such as
  // 1e-400, becomes 0.0, whereas one too large is an error, as the error table shows.
  const std::vector<Case> cases = {
      {"0", Json::value_t::number_unsigned, 0u},
      {"-0", Json::value_t::number_unsigned, 0u},
      {"5", Json::value_t::number_unsigned, 5u},
      {"-5", Json::value_t::number_integer, -5},
      {"9223372036854775807", Json::value_t::number_unsigned, 9223372036854775807u},
      {"-9223372036854775808", Json::value_t::number_integer, INT64_MIN},
      {"18446744073709551615", Json::value_t::number_unsigned, UINT64_MAX},
      {"18446744073709551616", Json::value_t::number_float, 18446744073709551616.0},
      {"-9223372036854775809", Json::value_t::number_float, -9223372036854775809.0},
      {"1.0", Json::value_t::number_float, 1.0},
      {"-2.5e-3", Json::value_t::number_float, -2.5e-3},
      {"1E2", Json::value_t::number_float, 100.0},
      {"1e+2", Json::value_t::number_float, 100.0},
      {"1.7976931348623157e308", Json::value_t::number_float, 1.7976931348623157e308},
      {"1e-400", Json::value_t::number_float, 0.0},
  };
  for (const auto& c : cases) {
    const ReadResult read = readJson(c.text);
    ASSERT_TRUE(read.ok()) << c.text << ": " << read.error().message();
    // The kind needs a check of its own, because the comparison of values below would also pass
    // for 5 against 5.0.
    EXPECT_EQ(read.document().value.type(), c.type) << c.text;
    EXPECT_EQ(read.document().value, c.expected) << c.text;
  }
}

// Columns count bytes up to and including the byte the error is about; an
// error at the end of the text points just past its last byte.
TEST(JsonReader, DescribesEachErrorWithItsPosition) {
  struct Case {
    std::string text;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  \n ", "EOF while parsing a value at line 2 column 1"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[1", "EOF while parsing a list at line 1 column 2"},
      {"[1,", "EOF while parsing a value at line 1 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {R"({"a")", "EOF while parsing an object at line 1 column 4"},
      {R"({"a":)", "EOF while parsing a value at line 1 column 5"},
      {R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
      {R"({"a":1,)", "EOF while parsing an object at line 1 column 7"},
      {R"("abc)", "EOF while parsing a string at line 1 column 4"},
      {R"(["\u12)", "EOF while parsing a string at line 1 column 6"},
      {"tr", "EOF while parsing a value at line 1 column 2"},
      {"-", "EOF while parsing a value at line 1 column 1"},
      {"1e", "EOF while parsing a value at line 1 column 2"},
      {"x", "expected value at line 1 column 1"},
      {"+1", "expected value at line 1 column 1"},
      {".5", "expected value at line 1 column 1"},
      {"[,1]", "expected value at line 1 column 2"},
      {"[1,}", "expected value at line 1 column 4"},
      {R"({"a":})", "expected value at line 1 column 6"},
      {"\xEF\xBB\xBF[]", "expected value at line 1 column 1"},
      {"trux", "invalid literal at line 1 column 4"},
      {"[nope]", "invalid literal at line 1 column 3"},
      {"[-]", "invalid number at line 1 column 3"},
      {"1.e5", "invalid number at line 1 column 3"},
      {"01", "invalid number at line 1 column 2"},
      {"[-01]", "invalid number at line 1 column 4"},
      {R"({"a":00})", "invalid number at line 1 column 7"},
      {"1 2", "trailing characters at line 1 column 3"},
      {"[1] x", "trailing characters at line 1 column 5"},
      {"[[]]]", "trailing characters at line 1 column 5"},
      {"{\"a\":1}  \n  \"b\"", "trailing characters at line 2 column 3"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {R"({"a":1,})", "trailing comma at line 1 column 8"},
      {"{,}", "key must be a string at line 1 column 2"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {R"({"a":1,])", "key must be a string at line 1 column 8"},
      {R"({"a" 1})", "expected `:` at line 1 column 6"},
      {R"({"a",1})", "expected `:` at line 1 column 5"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {R"(["a" "b"])", "expected `,` or `]` at line 1 column 6"},
      {"[truex]", "expected `,` or `]` at line 1 column 6"},
      {"[1}", "expected `,` or `]` at line 1 column 3"},
      {R"({"a":1 "b":2})", "expected `,` or `}` at line 1 column 8"},
      {R"({"a":1])", "expected `,` or `}` at line 1 column 7"},
      {R"("\q")", "invalid escape at line 1 column 3"},
      {R"("\u12x4")", "invalid escape at line 1 column 6"},
      {R"("\U0041")", "invalid escape at line 1 column 3"},
      {R"("\uD800")", "lone leading surrogate in hex escape at line 1 column 8"},
      {R"("\uD800x")", "lone leading surrogate in hex escape at line 1 column 8"},
      {R"("\uDBFF\u0041")", "lone leading surrogate in hex escape at line 1 column 13"},
      {R"("\uDC00")", "invalid unicode code point at line 1 column 7"},
      {R"(["ok", "\uDFFF\uD800"])", "invalid unicode code point at line 1 column 14"},
      {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      // The byte read last was the line feed, so the position is on the next line.
      {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
      {"{\"k\x1F\":1}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 4"},
      {"1e400", "number out of range at line 1 column 5"},
      {"[-1E999]", "number out of range at line 1 column 7"},
      {"{\"a\":\n  1" + std::string(400, '0') + "}", "number out of range at line 2 column 403"},
      // Multi-line texts: lines end at '\n' only; '\r' is an ordinary byte.
      {"[1,\n 2,\n x]", "expected value at line 3 column 2"},
      {"{\r\n  \"a\": 1,\r\n  \"b\" 2\r\n}", "expected `:` at line 3 column 7"},
      {"[\n\n", "EOF while parsing a list at line 3 column 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcomeOf(c.text), c.message) << c.text;
}

// nlohmann's lexer takes a NUL byte between tokens for the end of its input;
// the reader must not accept what follows it.
TEST(JsonReader, RejectsNulBytesAnywhere) {
  // The `s` suffix is what carries the NUL bytes into these strings; a plain literal would be cut
  // at the first one, and the test would check shorter texts without any NUL.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\0"s, "expected value at line 1 column 1"},
      {"[\0]"s, "expected value at line 1 column 2"},
      {"{\0}"s, "key must be a string at line 1 column 2"},
      {"[1\0]"s, "expected `,` or `]` at line 1 column 3"},
      {"[1]\0"s, "trailing characters at line 1 column 4"},
      {"[1] \0 {}"s, "trailing characters at line 1 column 5"},
      {"7\0"s, "trailing characters at line 1 column 2"},
      {"\"a\0b\""s, "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
  };
  // A failure is labelled with the length of the text. Lengths 3 and 4 occur twice each, so the
  // expected message is needed to tell those cases apart.
  for (const auto& [text, message] : cases) EXPECT_EQ(outcomeOf(text), message) << text.size();
}

TEST(JsonReader, RejectsIllFormedUtf8) {
  // The column is that of the first byte that cannot belong to a well-formed sequence, which need
  // not be where the sequence starts. 0xFF and 0xC0 can never begin one, so they are reported
  // themselves. After 0xE2 0x82 a third byte is due, and the closing quote in its place, column 4,
  // is the one reported. Outside a string the same bytes are simply no value, so the message is a
  // different one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\"\xFF\"", "invalid UTF-8 in string at line 1 column 2"},
      {"\"ab\x80\"", "invalid UTF-8 in string at line 1 column 4"},           // lone continuation byte
      {"\"\xC0\xAF\"", "invalid UTF-8 in string at line 1 column 2"},         // overlong '/'
      {"\"\xE0\x80\xAF\"", "invalid UTF-8 in string at line 1 column 3"},     // overlong, 3 bytes
      {"\"\xED\xA0\x80\"", "invalid UTF-8 in string at line 1 column 3"},     // encoded surrogate
      {"\"\xF4\x90\x80\x80\"", "invalid UTF-8 in string at line 1 column 3"}, // above U+10FFFF
      {"\"\xC3(\"", "invalid UTF-8 in string at line 1 column 3"},            // missing continuation
      {"\"\xE2\x82\"", "invalid UTF-8 in string at line 1 column 4"},         // cut short by the quote
      {"{\"\xFE\":1}", "invalid UTF-8 in string at line 1 column 3"},         // in a key
      {"\xC3\xA9", "expected value at line 1 column 1"},                      // outside any string
      {"[1,\xE2\x80\xA8 2]", "expected value at line 1 column 4"},            // U+2028 is no whitespace
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(outcomeOf(text), message) << text;
}

TEST(JsonReader, NamedMembersMustNotRepeatInTheTopLevelObject) {
  ReadOptions options;
  options.namedMembers = {"cmd", "callback"};
  // The position is the closing quote of the repeated key, so the error comes before its value is
  // read: the second `"cmd"` fills columns 18 to 22.
  EXPECT_EQ(outcomeOf(R"({"cmd":"a","x":1,"cmd":"b"})", options), "duplicate field `cmd` at line 1 column 22");
  EXPECT_EQ(outcomeOf("{\n  \"callback\": 1,\n  \"callback\": 1\n}", options),
            "duplicate field `callback` at line 3 column 12");
  // A repeat ends the parse at once, even before later syntax errors.
  EXPECT_EQ(outcomeOf(R"({"cmd":1,"cmd" x)", options), "duplicate field `cmd` at line 1 column 14");

  // Other members, and named ones below the top level, keep their last value.
  EXPECT_EQ(outcomeOf(R"({"x":1,"cmd":"a","x":2})", options), R"(accepted: {"cmd":"a","x":2})");
  // The inner `cmd` repeats within `x`, one level down, so the last value wins, as it does for
  // members without a name in the options.
  EXPECT_EQ(outcomeOf(R"({"cmd":"a","x":{"cmd":1,"cmd":[2]}})", options), R"(accepted: {"cmd":"a","x":{"cmd":[2]}})");
  // Without options nothing is named.
  EXPECT_EQ(outcomeOf(R"({"cmd":1,"cmd":2})"), R"(accepted: {"cmd":2})");
}

TEST(JsonReader, RecordsWhereTopLevelMembersEnd) {
  // The layout is part of the test: the space before a comma, the repeated `n` and the blanks
  // after the closing brace each check a rule about where a value ends. Any change here shifts the
  // expected offsets of the members after it.
  const std::string text =
      "{\n"
      "  \"cmd\": \"go\",\n"
      "  \"n\": 12,\n"
      "  \"f\": -1.5e3 ,\n"
      "  \"list\": [1, {\"x\": []}],\n"
      "  \"t\": true,\n"
      "  \"n\": null\n"
      "}  ";
  const ReadResult read = readJson(text);
  ASSERT_TRUE(read.ok()) << read.error().message();
  const ParsedDocument& document = read.document();
  const std::vector<MemberEnd> expected = {
      {"cmd", {15, 2, 13}}, {"n", {26, 3, 9}},  {"f", {41, 4, 13}},
      {"list", {68, 5, 24}}, {"t", {81, 6, 11}}, {"n", {94, 7, 11}},
  };
  EXPECT_EQ(document.members, expected);
  // The end of the document is the end of the top-level value, so the two blanks after the brace
  // do not move it.
  EXPECT_EQ(document.end, (TextPosition{96, 8, 1}));
  EXPECT_EQ(document.memberEnd("n"), (TextPosition{94, 7, 11}));  // the occurrence that was kept
  EXPECT_EQ(document.memberEnd("absent"), std::nullopt);
  EXPECT_EQ(describeAt("missing field `error`", document.end), "missing field `error` at line 8 column 1");

  // A number at the very end of the text has no byte after it.
  const ReadResult bare = readJson("  42");
  ASSERT_TRUE(bare.ok());
  EXPECT_TRUE(bare.document().members.empty());
  // Two blanks and two digits make four bytes, so the offset, just past the text, and the column
  // of the last digit are both 4.
  EXPECT_EQ(bare.document().end, (TextPosition{4, 1, 4}));
  EXPECT_TRUE(readJson("[1]").document().members.empty());
}

// Arrays and objects alternating, `depth` of them, around a 0.
std::string nested(std::size_t depth) {
  // For a depth of 3 this builds `[{"k":[0]}]`. The second loop counts down so that the closers
  // mirror the openers; testing before the decrement lets it reach index 0 without the unsigned
  // counter wrapping inside the body.
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += i % 2 == 0 ? "[" : "{\"k\":";
  text += '0';
  for (std::size_t i = depth; i-- > 0;) text += i % 2 == 0 ? "]" : "}";
  return text;
}

TEST(JsonReader, LimitsNestingTo128Levels) {
  const ReadResult deepest = readJson(nested(128));
  ASSERT_TRUE(deepest.ok()) << deepest.error().message();
  const Json* inner = &deepest.document().value;
  // The root is level 1, an array, so 127 steps lead to level 128. Odd levels are arrays and even
  // ones objects, which makes the innermost container the object around the 0.
  for (int level = 1; level < 128; ++level) inner = level % 2 == 1 ? &(*inner)[0] : &(*inner)["k"];
  EXPECT_EQ(*inner, (Json{{"k", 0u}}));

  // The 129th level opens at byte 64 * 1 + 64 * 5 + 1.
  EXPECT_EQ(outcomeOf(nested(129)), "recursion limit exceeded at line 1 column 385");
  EXPECT_EQ(outcomeOf(std::string(129, '[')), "recursion limit exceeded at line 1 column 129");
}

TEST(JsonReader, StopsAtTheLimitOnHugeNesting) {
  // Reaching the 100000th bracket would take a recursive parser down.
  const ReadResult read = readJson(std::string(100000, '[') + std::string(100000, ']'));
  ASSERT_FALSE(read.ok());
  // The error stands at the first bracket beyond the limit, and nothing after it matters: offset,
  // column and level are all 129.
  EXPECT_EQ(read.error(), (ParseError{"recursion limit exceeded", {129, 1, 129}}));
  // A brace cannot stand where a key is due, so this text fails at its second byte and never gets
  // near the limit. That is why the objects below are given keys.
  EXPECT_EQ(outcomeOf(std::string(100000, '{')), "key must be a string at line 1 column 2");
  std::string objects;
  for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
  // Each level takes the five bytes of `{"a":`, so the 129th brace is at column 128 * 5 + 1 = 641.
  EXPECT_EQ(outcomeOf(objects), "recursion limit exceeded at line 1 column 641");
}

TEST(JsonReader, ReadsHugeStrings) {
  // This is 50 MiB, or 52428800 bytes.
  const std::size_t size = 50u << 20;
  std::string text = "{\"big\":\"" + std::string(size, 'x') + "\"}";
  const ReadResult read = readJson(text);
  ASSERT_TRUE(read.ok()) << read.error().message();
  EXPECT_EQ(read.document().value["big"].get_ref<const std::string&>().size(), size);
  // Eight bytes come before the first `x` and the closing quote comes after the last one, which
  // puts the end of the value at column 8 + size + 1.
  EXPECT_EQ(read.document().members.at(0).valueEnd.column, size + 9);

  // Index `size` lies inside the string, seven bytes before its last `x`, so nearly all of the
  // text has to be read before the fault is met. Columns start at 1, hence size + 1 in the
  // message.
  text[size] = '\xFF';
  EXPECT_EQ(outcomeOf(text), "invalid UTF-8 in string at line 1 column " + std::to_string(size + 1));
}

// Every proper prefix of a document whose top level is a container is an
// unfinished text: each must fail as an EOF at the prefix's end.
TEST(JsonReader, EveryTruncationFailsAtTheEnd) {
  // The sample has escapes, a surrogate pair, raw multi-byte characters, literals and numbers, so
  // that cuts also fall in the middle of each. The top level must stay a container: a bare number
  // such as 12 has the prefix 1, which is a complete document.
  const std::string document =
      "{\"cmd\": \"plugin:fs|read\", \"callback\": 18446744073709551615,\n"
      " \"args\": [true, false, null, -0.5e-7, 12, \"\\u00e9\\uD83D\\uDE00\\n\\\"\",\n"
      "   {\"\xC3\xA9\xF0\x9F\x98\x80\": {}}, []], \"error\": 1}";
  // The whole text has to be valid, or the prefixes could fail for a reason other than being cut
  // short.
  ASSERT_TRUE(readJson(document).ok());
  for (std::size_t length = 0; length < document.size(); ++length) {
    const std::string_view prefix(document.data(), length);
    const ReadResult read = readJson(prefix);
    ASSERT_FALSE(read.ok()) << prefix;
    EXPECT_TRUE(read.error().description.starts_with("EOF while parsing")) << prefix << ": " << read.error().message();
    EXPECT_EQ(read.error().position.offset, length) << prefix;
  }
}

// Every one-byte change of a document, with every byte value: nothing may
// crash or throw, and every failure must use one of our own descriptions at
// a place inside the text (an unmapped nlohmann case would show up here).
TEST(JsonReader, EveryOneByteChangeGetsOneOfOurDescriptions) {
  // Any new or reworded description in the reader has to be entered here too, if a one-byte change
  // of the sample can lead to it.
  const std::set<std::string, std::less<>> known = {
      "EOF while parsing a value", "EOF while parsing a list", "EOF while parsing an object",
      "EOF while parsing a string", "expected value", "invalid literal", "invalid number",
      "trailing characters", "trailing comma", "key must be a string", "expected `:`",
      "expected `,` or `]`", "expected `,` or `}`", "invalid escape", "lone leading surrogate in hex escape",
      "invalid unicode code point", "control character (\\u0000-\\u001F) found while parsing a string",
      "invalid UTF-8 in string", "number out of range", "recursion limit exceeded", "duplicate field `cmd`",
  };
  const std::string document = R"({"cmd":"a\u00e9\uD83D\uDE00\n","n":[-1.5e+3,0,true,false,null],"o":{"k":[]}})";
  ReadOptions options;
  options.namedMembers = {"cmd"};
  std::set<std::string, std::less<>> seen;
  for (std::size_t at = 0; at < document.size(); ++at) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string text = document;
      text[at] = static_cast<char>(byte);
      const ReadResult read = readJson(text, options);
      // Some changes leave valid JSON, for instance when the byte keeps its old value or one
      // letter in a string becomes another; those have no error to check.
      if (read.ok()) continue;
      const ParseError& error = read.error();
      EXPECT_TRUE(known.contains(error.description)) << text << ": " << error.message();
      // An offset equal to the size is allowed, since an error at the end of the text stands just
      // past its last byte.
      EXPECT_LE(error.position.offset, text.size()) << text;
      seen.insert(error.description);
    }
  }
  // The sweep reaches most kinds of fault, so the check above means something.
  EXPECT_GE(seen.size(), 15u);
}

}  // namespace
}  // namespace qovin::json
