#pragma once

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace qovin::fake {

// The test the host puts around every script it hands an engine
// (window/page_script.h), read back as a test engine needs it:
// `if(location.<property>===<JSON string>){<body>}`.
struct ScriptGuard {
  std::string property;  // "origin" or "href"; empty: the script has no test
  std::string value;     // what location.<property> must be
  std::string body;      // what runs where the test holds (the whole script when it has none)
};

// Nothing when the script starts like a test but is not a whole one.
inline std::optional<ScriptGuard> readScriptGuard(const std::string& script) {
  static const std::string kOpening = "if(location.";
  if (script.rfind(kOpening, 0) != 0) return ScriptGuard{{}, {}, script};
  const std::size_t equals = script.find("===\"", kOpening.size());
  if (equals == std::string::npos) return std::nullopt;
  // The value is a JSON string literal: it ends at the first quote no
  // backslash escapes (an address may hold `"){` itself).
  std::size_t close = equals + 4;
  while (close < script.size() && script[close] != '"') close += script[close] == '\\' ? 2 : 1;
  if (close >= script.size() || script.compare(close, 3, "\"){") != 0 || script.back() != '}') return std::nullopt;
  const auto value = nlohmann::json::parse(script.substr(equals + 3, close + 1 - (equals + 3)), nullptr, false);
  if (!value.is_string()) return std::nullopt;
  return ScriptGuard{script.substr(kOpening.size(), equals - kOpening.size()), value.get<std::string>(),
                     script.substr(close + 3, script.size() - close - 4)};
}

}  // namespace qovin::fake
