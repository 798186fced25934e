/*
 * Answers the page calls the program handles itself. handleOwnCommand matches the command name and
 * either moves the call on to greet or rejects it as not found. Each path ends by consuming the
 * call's reply once, with the greeting or with an error text.
 */
#include "app/own_commands.h"

#include "base/json_decode.h"

namespace qovin {
namespace {

std::string argumentError(const std::string& key, const std::string& command, const std::string& fault) {
  return "invalid args `" + key + "` for command `" + command + "`: " + fault;
}

void greet(CommandCall call) {
  const auto& args = call.args;
  const auto name = args.is_object() ? args.find("name") : args.end();
  // Arguments that are no object, such as an array or null, get the same answer as an object
  // without `name`.
  if (!args.is_object() || name == args.end()) {
    std::move(call.reply).reject(argumentError("name", "greet", "command greet missing required key name"));
    return;
  }
  if (!name->is_string()) {
    std::move(call.reply).reject(argumentError("name", "greet", json::invalidType(*name, "a borrowed string")));
    return;
  }
  // Built in one buffer of the right size and moved into the answer: a
  // page may send a name of many megabytes.
  static constexpr std::string_view kBefore = "Hello, ";
  static constexpr std::string_view kAfter = "! You've been greeted from ";
  const auto& given = name->get_ref<const std::string&>();
  std::string greeting;
  // The final 1 is the closing `!`: for `Ada` the sum is 7 + 3 + 27 + 3 + 1 = 41 bytes.
  greeting.reserve(kBefore.size() + given.size() + kAfter.size() + std::string_view(kGreetingHostWord).size() + 1);
  greeting.append(kBefore).append(given).append(kAfter).append(kGreetingHostWord).append("!");
  std::move(call.reply).resolve(nlohmann::ordered_json(std::move(greeting)));
}

}  // namespace

void handleOwnCommand(CommandCall call) {
  if (call.command == "greet") {
    greet(std::move(call));
    return;
  }
  const std::string text = "command " + call.command + " not found";
  std::move(call.reply).reject(text);
}

}  // namespace qovin
