#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace qovin::fake {

// What a reply script hands to the page: the callback id and the value, as
// the page would see it after evaluating the embedded expression.
struct PageReply {
  std::uint64_t callbackId = 0;
  nlohmann::json value;
  bool parseForm = false;  // embedded as JSON.parse('…')
};

// Reads back a script made by buildReplyScript; nothing if it is not one.
std::optional<PageReply> readReplyScript(const std::string& script);

// The message of a console.error(<JSON string>) script.
std::optional<std::string> readConsoleError(const std::string& script);

}  // namespace qovin::fake
