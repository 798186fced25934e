/*
 * Checks the greet command from end to end: a JSON message goes in through the fixture, and the
 * callback id and JSON value that come back are compared with the expected ones. Each message
 * names callback 1 for success and 2 for failure, so the id alone shows whether the command
 * resolved or was rejected. A table covers good names, missing or wrongly typed names and commands
 * that match nothing, and a second test sends a very large name.
 */
#include <gtest/gtest.h>

#include "app/own_commands.h"
#include "fake/bridge_fixture.h"
#include "fake/same_text.h"

namespace qovin {
namespace {

class GreetTest : public fake::BridgeFixture {};

// Rejections of the `name` argument start with this text, followed by the reason; the
// unknown-command cases expect none of it.
const std::string kArgError = "invalid args `name` for command `greet`: ";

TEST_F(GreetTest, AnswersThroughTheMatchingCallback) {
  struct Case {
    std::string message;
    bool resolved;
    nlohmann::json value;
  };
  // An empty name is valid and gives `Hello, !`, while null is a type error, and the unused member
  // `extra` is ignored. Command names must match exactly: `Greet` is not found, and neither is
  // `greet ` with its trailing space, which leaves two spaces in the message.
  const Case cases[] = {
      {R"({"cmd":"greet","name":"Ann","callback":1,"error":2})", true,
       "Hello, Ann! You've been greeted from C++!"},
      {R"({"cmd":"greet","name":"","callback":1,"error":2})", true, "Hello, ! You've been greeted from C++!"},
      {R"({"cmd":"greet","name":"a\"b\\c\nd","extra":[1],"callback":1,"error":2})", true,
       "Hello, a\"b\\c\nd! You've been greeted from C++!"},
      {R"({"cmd":"greet","callback":1,"error":2})", false, kArgError + "command greet missing required key name"},
      {R"({"cmd":"greet","name":null,"callback":1,"error":2})", false,
       kArgError + "invalid type: null, expected a borrowed string"},
      {R"({"cmd":"greet","name":5,"callback":1,"error":2})", false,
       kArgError + "invalid type: integer `5`, expected a borrowed string"},
      {R"({"cmd":"greet","name":-5,"callback":1,"error":2})", false,
       kArgError + "invalid type: integer `-5`, expected a borrowed string"},
      {R"({"cmd":"greet","name":18446744073709551615,"callback":1,"error":2})", false,
       kArgError + "invalid type: integer `18446744073709551615`, expected a borrowed string"},
      {R"({"cmd":"greet","name":1.5,"callback":1,"error":2})", false,
       kArgError + "invalid type: floating point `1.5`, expected a borrowed string"},
      {R"({"cmd":"greet","name":true,"callback":1,"error":2})", false,
       kArgError + "invalid type: boolean `true`, expected a borrowed string"},
      {R"({"cmd":"greet","name":["a"],"callback":1,"error":2})", false,
       kArgError + "invalid type: sequence, expected a borrowed string"},
      {R"({"cmd":"greet","name":{"a":1},"callback":1,"error":2})", false,
       kArgError + "invalid type: map, expected a borrowed string"},
      {R"({"cmd":"Greet","name":"Ann","callback":1,"error":2})", false, "command Greet not found"},
      {R"({"cmd":"greet ","name":"Ann","callback":1,"error":2})", false, "command greet  not found"},
      {R"({"cmd":"","callback":1,"error":2})", false, "command  not found"},
  };
  for (const auto& c : cases) {
    const auto reply = sendExpectingReply(c.message);
    EXPECT_EQ(reply.callbackId, c.resolved ? 1u : 2u) << c.message;
    EXPECT_EQ(reply.value, c.value) << c.message;
  }
}

TEST_F(GreetTest, MegabyteNameComesBackUnchanged) {
  const std::string name(1 << 20, 'n');
  const auto reply = sendExpectingReply(R"({"cmd":"greet","callback":1,"error":2,"name":")" + name + "\"}");
  EXPECT_EQ(reply.callbackId, 1u);
  // get_ref throws when the value is not a string, so the type is checked first and a mismatch
  // ends the test here.
  ASSERT_TRUE(reply.value.is_string()) << reply.value.type_name();
  EXPECT_SAME_TEXT(reply.value.get_ref<const std::string&>(), "Hello, " + name + "! You've been greeted from C++!");
}

}  // namespace
}  // namespace qovin
