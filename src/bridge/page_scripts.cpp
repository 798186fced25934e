/*
 * Builds the scripts a window installs into its documents by filling named tokens in script
 * templates. `pageInitializationScripts` puts the web view layer's script first and appends the
 * three bridge scripts in the order they were built. Labels and event names are turned into quoted
 * JSON strings before they are filled in, so quotes inside them cannot end the string early.
 */
#include "bridge/page_scripts.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "base/json_writer.h"
#include "bridge/script_sources.h"

namespace qovin {
namespace {

using Placeholders = std::vector<std::pair<std::string_view, std::string>>;

bool isTokenChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// Fills every __QOVIN_NAME__ token in one pass over the template, so a value
// that happens to contain a token's text is never filled again.
std::string fill(std::string_view script, const Placeholders& values) {
  static constexpr std::string_view kMark = "__QOVIN_";
  std::string out;
  out.reserve(script.size() + 256);
  std::size_t pos = 0;
  for (;;) {
    const std::size_t start = script.find(kMark, pos);
    if (start == std::string_view::npos) break;
    // The token is the longest run of capitals, digits and underscores after the mark, closing
    // underscores included. A template must therefore follow a token with some other character, or
    // the two are read as one longer, unknown name.
    std::size_t end = start + kMark.size();
    while (end < script.size() && isTokenChar(script[end])) ++end;
    const std::string_view token = script.substr(start, end - start);
    out.append(script.substr(pos, start - pos));
    const auto value = std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == token; });
    // A token without a value is copied unchanged, so a misspelt name shows up in the resulting
    // script instead of vanishing.
    out.append(value != values.end() ? std::string_view(value->second) : token);
    pos = end;
  }
  out.append(script.substr(pos));
  return out;
}

// Each label adds at least its two quotes, so a length above 1 means that an element is already
// there and a comma is due. No labels give "[]".
std::string labelArray(const std::vector<std::string>& labels) {
  std::string out = "[";
  for (const auto& label : labels) {
    if (out.size() > 1) out += ',';
    out += json::quoteJsonString(label);
  }
  return out + "]";
}

std::string_view nativePostExpression(NativePost kind) {
  // Looked up at each call, as the engine may set it up after our script.
  static constexpr std::string_view kWebView2 = "function (text) { window.chrome.webview.postMessage(text); }";
  switch (kind) {
    case NativePost::WebView2:
      return kWebView2;
    case NativePost::WebKitGtk:
      return script_sources::kWebkitPostScript;
  }
  // Reached only for a kind that none of the cases handles.
  return kWebView2;
}

}  // namespace

std::string webViewLayerScript(NativePost kind) {
  return fill(script_sources::kWebViewLayerScript,
              {{"__QOVIN_NATIVE_POST__", std::string(nativePostExpression(kind))}});
}

// Works on a copy of the labels, because the current one may have to be added at the end. With
// windows "a" and "b" and current label "c", the metadata lists a, b, c; if "c" is already listed,
// the order stays as given.
std::vector<std::string> bridgeInitializationScripts(const PageScriptOptions& options) {
  std::vector<std::string> labels = options.windowLabels;
  if (std::find(labels.begin(), labels.end(), options.currentLabel) == labels.end()) {
    labels.push_back(options.currentLabel);
  }
  std::vector<std::string> scripts;
  scripts.emplace_back(script_sources::kPostMessageScript);
  scripts.push_back(fill(script_sources::kMetadataScript,
                         {{"__QOVIN_WINDOW_LABELS__", labelArray(labels)},
                          {"__QOVIN_CURRENT_LABEL__", json::quoteJsonString(options.currentLabel)}}));
  scripts.push_back(fill(
      script_sources::kBridgeScript,
      {{"__QOVIN_FREEZE_PROTOTYPE__", options.freezePrototype == FreezePrototype::On ? "true" : "false"},
       // No global-API bundle is built into this program.
       {"__QOVIN_GLOBAL_API__", ""},
       {"__QOVIN_LISTENER_STORE__", json::quoteJsonString(options.eventNames.listenerStore)},
       {"__QOVIN_DELIVERY_FUNCTION__", json::quoteJsonString(options.eventNames.deliveryFunction)}}));
  return scripts;
}

std::vector<std::string> pageInitializationScripts(NativePost kind, const PageScriptOptions& options) {
  std::vector<std::string> scripts{webViewLayerScript(kind)};
  for (auto& script : bridgeInitializationScripts(options)) scripts.push_back(std::move(script));
  return scripts;
}

}  // namespace qovin
