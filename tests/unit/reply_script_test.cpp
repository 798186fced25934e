/*
 * Checks how a callback id and a JSON value become a script that hands the value to the page.
 * Scripts are read back with fake::readReplyScript, which yields the id, the value and whether the
 * parse form was used, so tests can compare what comes out with what went in. Long texts go
 * through EXPECT_SAME_TEXT, which keeps failure output short.
 */
#include <gtest/gtest.h>

#include "bridge/reply_script.h"
#include "fake/page_scripts.h"
#include "fake/same_text.h"

namespace qovin {
namespace {

// An object whose JSON text is exactly `bytes` long, holding a quote and a
// backslash so the parse form's escaping shows.
nlohmann::json objectOfTextLength(std::size_t bytes) {
  // The single backslash in the value takes two bytes once dumped, so the frame is measured in its
  // dumped form. `bytes` must be at least 11, since the unsigned subtraction would wrap below
  // that.
  const std::string fixed = R"({"k":"'\\"})";  // {"k":"'\\"} -> 11 bytes
  nlohmann::json value = {{"k", "'\\" + std::string(bytes - fixed.size(), 'x')}};
  return value;
}

TEST(ReplyScript, LongObjectsUseTheParseFormFromOneByteOverTheThreshold) {
  // The threshold itself still gives a literal; one byte more switches to the parse form.
  for (std::size_t length : {kParseFormThreshold, kParseFormThreshold + 1}) {
    const auto value = objectOfTextLength(length);
    ASSERT_EQ(value.dump().size(), length);
    const std::string script = buildReplyScript(7, value);
    auto reply = fake::readReplyScript(script);
    ASSERT_TRUE(reply) << script.substr(0, 80);
    EXPECT_EQ(reply->callbackId, 7u);
    EXPECT_SAME_TEXT(reply->value.dump(), value.dump());
    EXPECT_EQ(reply->parseForm, length > kParseFormThreshold) << length;
  }
}

TEST(ReplyScript, ParseFormEscapesQuotesAndBackslashes) {
  // The text is seven bytes over the threshold. Inside the single-quoted argument ' becomes \' and
  // each backslash doubles, so two become four, while double quotes stay as they are.
  EXPECT_SAME_TEXT(embedJsonExpression("[\"" + std::string(kParseFormThreshold, 'a') + "'\\\\\"]"),
                   "JSON.parse('[\"" + std::string(kParseFormThreshold, 'a') + "\\'\\\\\\\\\"]')");
}

TEST(ReplyScript, ScalarsAndStringsAreAlwaysLiterals) {
  const std::string longString(20000, 'z');
  EXPECT_SAME_TEXT(embedJsonExpression("\"" + longString + "\""), "\"" + longString + "\"");
  EXPECT_EQ(embedJsonExpression("123"), "123");
  auto reply = fake::readReplyScript(buildReplyScript(1, longString));
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->parseForm);
  ASSERT_TRUE(reply->value.is_string()) << reply->value.type_name();
  EXPECT_SAME_TEXT(reply->value.get_ref<const std::string&>(), longString);
}

TEST(ReplyScript, NamesTheCallbackAndWarnsWhenThePageLostIt) {
  // The largest 64-bit id must appear digit for digit; passing through a double would round it.
  const std::string script = buildReplyScript(18446744073709551615ull, nullptr);
  EXPECT_NE(script.find("window[\"_18446744073709551615\"]"), std::string::npos);
  EXPECT_NE(script.find("console.warn(\"[QOVIN] No callback with id 18446744073709551615 exists in this page"),
            std::string::npos);
  EXPECT_NE(script.find("reloaded"), std::string::npos);
}

TEST(ReplyScript, StringsKeepEveryCharacterTheWriterNeedNotEscape) {
  const std::string text = "quote\" backslash\\ line\nbreak \u2028 智能 </script>";
  auto reply = fake::readReplyScript(buildReplyScript(3, text));
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->value, text);
}

// An answer text that can no longer go back through its message's reply runs
// as the reply script for the same answer.
TEST(ReplyScript, AnAnswerTextTurnsBackIntoTheSameReplyScript) {
  // Spaces inside the JSON show that only the first space separates id from body. The JSON is
  // written compactly because it must match its own dump byte for byte.
  const struct {
    std::uint64_t id;
    std::string json;
  } answers[] = {{0, "null"}, {7, R"("a b  c")"}, {18446744073709551615ull, R"({"k":[1," 2"]})"}};
  for (const auto& a : answers) {
    EXPECT_EQ(replyScriptForAnswer(buildAnswerText(a.id, nlohmann::ordered_json::parse(a.json))),
              buildReplyScriptFromText(a.id, a.json))
        << a.json;
  }
  // The id must be plain digits from the first byte up to the space, and fit in 64 bits; the last
  // case is one too large.
  for (const char* notAnAnswer : {"", "7", " 7 1", "x 1", "-1 1", "+1 1", "7x 1", "18446744073709551616 1"}) {
    EXPECT_FALSE(replyScriptForAnswer(notAnAnswer)) << notAnAnswer;
  }
}

}  // namespace
}  // namespace qovin
