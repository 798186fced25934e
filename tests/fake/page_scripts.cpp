/*
 * Turns guarded scripts back into the values they carry, so that tests compare replies and
 * messages rather than JavaScript text. Both readers first strip the location test through
 * readScriptGuard, then match the fixed text around the payload and parse what lies between as
 * JSON. A failed match or JSON parse gives nothing.
 */
#include "fake/page_scripts.h"

#include <utility>

#include "fake/script_guard.h"

namespace qovin::fake {

namespace {

std::optional<std::string> withoutOriginTest(const std::string& script) {
  auto guard = readScriptGuard(script);
  if (!guard) return std::nullopt;
  return std::move(guard->body);
}

}  // namespace

std::optional<PageReply> readReplyScript(const std::string& guardedScript) {
  const auto inner = withoutOriginTest(guardedScript);
  if (!inner) return std::nullopt;
  const std::string& script = *inner;
  static const std::string kHead = "(function(){var cb=window[\"_";
  static const std::string kCall = "\"];if(cb){cb(";
  static const std::string kTail = ")}else{console.warn(";
  if (script.rfind(kHead, 0) != 0) return std::nullopt;
  const auto idEnd = script.find(kCall, kHead.size());
  // Searched from the end, since a string inside the value may itself contain this text.
  const auto valueEnd = script.rfind(kTail);
  if (idEnd == std::string::npos || valueEnd == std::string::npos || valueEnd < idEnd) return std::nullopt;

  PageReply reply;
  reply.callbackId = std::stoull(script.substr(kHead.size(), idEnd - kHead.size()));
  std::string expression = script.substr(idEnd + kCall.size(), valueEnd - idEnd - kCall.size());
  static const std::string kParseOpen = "JSON.parse('";
  if (expression.rfind(kParseOpen, 0) == 0) {
    reply.parseForm = true;
    std::string literal;
    // Undo the single-quoted JS string escaping: \' and \\ only.
    const std::size_t end = expression.size() - 2;  // before the closing "')"
    // JSON.parse('"it\'s"') is read from index 12: the backslash is skipped, the quote after it is
    // kept, and "it's" with its double quotes is left to parse.
    for (std::size_t i = kParseOpen.size(); i < end; ++i) {
      if (expression[i] == '\\') ++i;
      literal += expression[i];
    }
    expression = literal;
  }
  reply.value = nlohmann::json::parse(expression, nullptr, /*allow_exceptions=*/false);
  if (reply.value.is_discarded()) return std::nullopt;
  return reply;
}

std::optional<std::string> readConsoleError(const std::string& guardedScript) {
  const auto inner = withoutOriginTest(guardedScript);
  if (!inner) return std::nullopt;
  const std::string& script = *inner;
  static const std::string kHead = "console.error(";
  if (script.rfind(kHead, 0) != 0 || script.back() != ')') return std::nullopt;
  // The closing parenthesis is left out: console.error("x") has 18 characters and a head of 14, so
  // three remain. A failed parse yields a discarded value, which the string check below turns
  // away.
  auto message = nlohmann::json::parse(script.substr(kHead.size(), script.size() - kHead.size() - 1), nullptr, false);
  if (!message.is_string()) return std::nullopt;
  return message.get<std::string>();
}

}  // namespace qovin::fake
