#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace qovin {

// Objects and arrays whose JSON text is longer than this are embedded as
// JSON.parse('…'), which engines parse much faster than a literal.
inline constexpr std::size_t kParseFormThreshold = 10240;
// Engines cap string length near 2^30; a parse form this long falls back to the literal.
inline constexpr std::size_t kParseFormLimit = (std::size_t{1} << 30) - 2;

// The expression that reproduces `jsonText` in the page: the text itself, or
// the JSON.parse form for a long object or array.
std::string embedJsonExpression(std::string_view jsonText);

// The script that hands `value` to the page's callback "_<callbackId>", or
// warns in the console when the page no longer has it (it was reloaded while
// the host was still working on the call).
std::string buildReplyScript(std::uint64_t callbackId, const nlohmann::ordered_json& value);
// The same, from the value's JSON text.
std::string buildReplyScriptFromText(std::uint64_t callbackId, std::string_view jsonText);

// The same answer as a text for the page-side scripts, which do with it what
// the reply script does: "<callbackId> <value's JSON text>". Sent through the
// engine's reply to the call's own message (bridge/scripts/webkit_post.js
// reads it).
std::string buildAnswerText(std::uint64_t callbackId, const nlohmann::ordered_json& value);
// The reply script for an answer text; nothing if `answer` is not one.
std::optional<std::string> replyScriptForAnswer(std::string_view answer);

}  // namespace qovin
