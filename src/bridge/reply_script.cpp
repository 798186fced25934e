/*
 * Writes a call's answer either as a script that invokes the page's callback or as a compact text
 * holding the same id and value. `replyScriptForAnswer` turns that text back into the script, so
 * an answer serialized once can still go out the other way.
 */
#include "bridge/reply_script.h"

#include <charconv>

#include "base/json_writer.h"

namespace qovin {

// An empty text returns on the size test, before `front()` is reached. A long string stays a
// literal too, since only objects and arrays get the parse form.
std::string embedJsonExpression(std::string_view jsonText) {
  if (jsonText.size() <= kParseFormThreshold || (jsonText.front() != '{' && jsonText.front() != '[')) {
    return std::string(jsonText);
  }
  static constexpr std::string_view kOpen = "JSON.parse('";
  static constexpr std::string_view kClose = "')";
  std::size_t escapes = 0;
  // Counting first gives the exact final length: 20000 characters with 3 to escape make 12 + 20000
  // + 3 + 2 = 20017, checked against the limit before anything is allocated.
  for (const char c : jsonText) escapes += (c == '\'' || c == '\\') ? 1 : 0;
  if (kOpen.size() + jsonText.size() + escapes + kClose.size() >= kParseFormLimit) return std::string(jsonText);

  std::string expression;
  expression.reserve(kOpen.size() + jsonText.size() + escapes + kClose.size());
  expression += kOpen;
  for (const char c : jsonText) {
    // The page's string literal removes one level of backslashes, so JSON.parse receives the
    // original text.
    if (c == '\'' || c == '\\') expression += '\\';
    expression += c;
  }
  expression += kClose;
  return expression;
}

std::string buildReplyScript(std::uint64_t callbackId, const nlohmann::ordered_json& value) {
  return buildReplyScriptFromText(callbackId, json::toJsonText(value));
}

std::string buildReplyScriptFromText(std::uint64_t callbackId, std::string_view jsonText) {
  const std::string name = "_" + std::to_string(callbackId);
  const std::string expression = embedJsonExpression(jsonText);
  std::string script;
  script.reserve(expression.size() + 256);
  script += "(function(){var cb=window[\"";
  script += name;
  script += "\"];if(cb){cb(";
  script += expression;
  script += ")}else{console.warn(\"[QOVIN] No callback with id ";
  script += std::to_string(callbackId);
  script += " exists in this page; the page was probably reloaded while the host was still working on an "
            "asynchronous call.\")}})()";
  return script;
}

std::string buildAnswerText(std::uint64_t callbackId, const nlohmann::ordered_json& value) {
  std::string answer = std::to_string(callbackId);
  answer += ' ';
  json::appendJsonText(answer, value);
  return answer;
}

// Splits at the first space, so "7 true" gives id 7 and later spaces stay in the JSON. The digits
// must fill everything before it: "7x true" and an id beyond 64 bits give nothing.
std::optional<std::string> replyScriptForAnswer(std::string_view answer) {
  const auto space = answer.find(' ');
  if (space == std::string_view::npos || space == 0) return std::nullopt;
  std::uint64_t id = 0;
  const auto [end, fault] = std::from_chars(answer.data(), answer.data() + space, id);
  if (fault != std::errc() || end != answer.data() + space) return std::nullopt;
  return buildReplyScriptFromText(id, answer.substr(space + 1));
}

}  // namespace qovin
