/*
 * Builds the texts that tell a page why a module or an operation is refused. `windowFeatureText`
 * maps an operation's name to a feature text in the form that `notAllowedText` puts between
 * quotes: "close" becomes "window > close", then "'window > close' not in the allowlist" followed
 * by the documentation address in brackets.
 */
#include "bridge/refusal_texts.h"

#include <array>
#include <utility>

namespace qovin {
namespace {

constexpr const char* kAllowlistDocs = "https://docs.ai-qovin.com/host/configuration#allowlist";

}  // namespace

// The view is copied into a std::string because it cannot be joined to a literal with `+`
// directly. The name goes in as given, without escaping.
std::string moduleAbsentText(std::string_view module) {
  return "The `" + std::string(module) + "` module is not enabled. You must enable one of its APIs in the allowlist.";
}

std::string notAllowedText(std::string_view feature) {
  return "'" + std::string(feature) + "' not in the allowlist (" + kAllowlistDocs + ")";
}

// Names are compared exactly, letter case included. The result views a string literal, so it stays
// valid after the call and needs no copy.
std::string_view windowFeatureText(std::string_view type) {
  // Keep the size equal to the number of rows. A larger one would leave empty pairs at the end,
  // and an empty `type` would then match one of them and return an empty text instead of "window".
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 31> kTable{{
      {"center", "window > center"},
      {"requestUserAttention", "window > requestUserAttention"},
      {"setResizable", "window > setResizable"},
      {"setTitle", "window > setTitle"},
      {"maximize", "window > maximize"},
      {"unmaximize", "window > unmaximize"},
      {"minimize", "window > minimize"},
      {"unminimize", "window > unminimize"},
      {"toggleMaximize", "window > maximize and window > unmaximize"},
      {"__toggleMaximize", "window > maximize and window > unmaximize"},
      {"show", "window > show"},
      {"hide", "window > hide"},
      {"close", "window > close"},
      {"print", "window > print"},
      {"setDecorations", "window > setDecorations"},
      {"setAlwaysOnTop", "window > setAlwaysOnTop"},
      {"setContentProtected", "window > setContentProtected"},
      {"setSize", "window > setSize"},
      {"setMinSize", "window > setMinSize"},
      {"setMaxSize", "window > setMaxSize"},
      {"setPosition", "window > setPosition"},
      {"setFullscreen", "window > setFullscreen"},
      {"setIcon", "window > setIcon"},
      {"setSkipTaskbar", "window > setSkipTaskbar"},
      {"setCursorGrab", "window > setCursorGrab"},
      {"setCursorVisible", "window > setCursorVisible"},
      {"setCursorIcon", "window > setCursorIcon"},
      {"setCursorPosition", "window > setCursorPosition"},
      {"setIgnoreCursorEvents", "window > setIgnoreCursorEvents"},
      {"startDragging", "window > startDragging"},
      {"__toggleDevtools", "devtools"},
  }};
  for (const auto& [name, feature] : kTable) {
    if (name == type) return feature;
  }
  return "window";
}

}  // namespace qovin
