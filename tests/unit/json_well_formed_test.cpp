#include "base/json_well_formed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json_reader_check.h"

namespace qovin::json {
namespace {

using namespace std::string_literals;

ReadOptions bridgeOptions() {
  ReadOptions options;
  options.namedMembers = {"cmd", "__hostModule", "callback", "error"};
  return options;
}

// What pages send is read by the quick reader itself, exactly as the full
// reader reads it.
TEST(JsonWellFormed, ReadsWhatPagesSendAsTheFullReaderDoes) {
  const std::vector<std::string> texts = {
      R"({"cmd":"greet","callback":3617001455,"error":1204914421,"name":"Ann"})",
      R"({"cmd":"host","__hostModule":"Window","callback":1,"error":2,"message":{"cmd":"setTitle","title":"x"}})",
      " {\n\t\"cmd\" : \"a\" ,\r\n \"callback\":0 , \"error\" :18446744073709551615 } \n",
      R"("\u0041\u00e9\u20AC\uD83D\uDE00\"\\\/\b\f\n\r\t")",
      "\"\xC3\xA9\xE2\x80\xA8\xF0\x9F\x98\x80\x7F 智能 \"",
      R"("\u0000")",
      R"([0, -0, 5, -5, -9223372036854775808, 18446744073709551615, 1.0, -2.5e-3, 1E2, 1e+2, -0.0, 5e-324])",
      R"([true, false, null, [], {}, [[{"a": {"b": []}}]]])",
      R"({"x":1,"cmd":"a","x":{"y":2},"x":[3]})",
      "1.7976931348623157e308",
      "  42",
  };
  for (const auto& text : texts) {
    EXPECT_TRUE(readWellFormedJson(text, bridgeOptions())) << text;
    EXPECT_EQ(fuzz::quickReaderFault(text, bridgeOptions()), std::nullopt) << text;
  }
}

// Bytes that end a plain run must be found wherever they sit in the eight
// bytes the string scan looks at together, and every other byte passed over.
TEST(JsonWellFormed, AgreesWithTheFullReaderOnEveryByteAtEveryPlace) {
  const std::string document = R"({"cmd":"abcdefghijklmnopqrstu","n":[-1.5e+3,0,true,null],"s":"\u00e9\n"})";
  std::size_t documents = 0;
  std::size_t quick = 0;
  for (std::size_t at = 0; at < document.size(); ++at) {
    for (int byte = 0; byte < 256; ++byte) {
      std::string text = document;
      text[at] = static_cast<char>(byte);
      EXPECT_EQ(fuzz::quickReaderFault(text, bridgeOptions()), std::nullopt) << text;
      if (readJsonInFull(text, bridgeOptions()).ok()) ++documents;
      if (readWellFormedJson(text, bridgeOptions())) ++quick;
    }
  }
  // No change here reaches a limit the quick reader leaves to the full one,
  // so it reads every document among them itself.
  EXPECT_GT(documents, 2000u);
  EXPECT_EQ(quick, documents);
}

TEST(JsonWellFormed, AgreesWithTheFullReaderOnEveryTruncationAndSequence) {
  const std::string document =
      "{\"cmd\": \"plugin:fs|read\", \"callback\": 18446744073709551615,\n"
      " \"args\": [true, false, null, -0.5e-7, 12, \"\\u00e9\\uD83D\\uDE00\\n\\\"\",\n"
      "   {\"\xC3\xA9\xF0\x9F\x98\x80\": {}}, []], \"error\": 1}";
  for (std::size_t length = 0; length <= document.size(); ++length) {
    EXPECT_EQ(fuzz::quickReaderFault(document.substr(0, length), bridgeOptions()), std::nullopt) << length;
  }
  // Multi-byte sequences and escapes cut or bent at every place a scan could
  // misread them; some are well formed, most are not.
  const std::vector<std::string> texts = {
      "\"\xE2\x82\"",          "\"\xF0\x9F\x98\"",     "\"\xED\xA0\x80\"",      "\"\xF4\x90\x80\x80\"",
      "\"\xC0\xAF\"",          "\"\xC3\"",             "\"ab\x80\"",            R"("\uD800")",
      R"("\uD800\u0041")",     R"("\uDC00")",          R"("\uD83D\uDE0")",      R"("\uD83D\\uDE00")",
      R"("\u12")",             R"("\u12G4")",          R"("\x")",               R"("\)",
      "\"\\\xC3\xA9\"",        R"("\"")",              R"("\\")",               R"("a\\\"b")",
      "[1,]",                  "{\"a\":1,}",           "01",                    "-",
      "1.",                    "1e",                   ".5",                    "+1",
      "1e400",                 "1e-400",               "-1E999",                "18446744073709551616",
      "-9223372036854775809",  "[1]\0"s,               "\0"s,                   "nul",
      "truex",                 "[truex]",              "{\"cmd\":1,\"cmd\":2}", "\xEF\xBB\xBF[]",
  };
  for (const auto& text : texts) EXPECT_EQ(fuzz::quickReaderFault(text, bridgeOptions()), std::nullopt) << text;
}

// Past the nesting limit, and at a named member's repeat, the quick reader
// declines, so the full reader's own error stands.
TEST(JsonWellFormed, LeavesLimitsAndRepeatsToTheFullReader) {
  std::string deepest(128, '[');
  deepest += std::string(128, ']');
  EXPECT_TRUE(readWellFormedJson(deepest, {}));
  for (const std::string& text : {"[" + deepest + "]", R"({"cmd":"a","cmd":"b"})"s}) {
    EXPECT_FALSE(readWellFormedJson(text, bridgeOptions())) << text;
    EXPECT_EQ(fuzz::quickReaderFault(text, bridgeOptions()), std::nullopt) << text;
  }
  EXPECT_EQ(readJson("[" + deepest + "]").error().message(), "recursion limit exceeded at line 1 column 129");
}

}  // namespace
}  // namespace qovin::json
