#include "fake/page_scripts.h"

namespace qovin::fake {

namespace {

// Every script the host hands over is made to run only in a document of its
// origin (or at its address); what is inside that test is read the same way.
std::optional<std::string> withoutOriginTest(const std::string& script) {
  static const std::string kGuard = "if(location.";
  if (script.rfind(kGuard, 0) != 0) return script;
  // The tested value is a JSON string literal: its end is the first quote
  // that no backslash escapes (an address may hold `"){` itself).
  std::size_t at = script.find("===\"", kGuard.size());
  if (at == std::string::npos) return std::nullopt;
  for (at += 4; at < script.size() && script[at] != '"'; ++at) {
    if (script[at] == '\\') ++at;
  }
  if (at >= script.size() || script.compare(at, 3, "\"){") != 0 || script.back() != '}') return std::nullopt;
  return script.substr(at + 3, script.size() - at - 4);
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
  auto message = nlohmann::json::parse(script.substr(kHead.size(), script.size() - kHead.size() - 1), nullptr, false);
  if (!message.is_string()) return std::nullopt;
  return message.get<std::string>();
}

}  // namespace qovin::fake
