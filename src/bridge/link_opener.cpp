/*
 * Turns a request to open a link into one call on the platform layer. `LinkOpener::open` resolves
 * the optional program name, tests the link against the scope, looks for a NUL and only then hands
 * the link over with its quotes replaced. Each step returns its own error, so their order decides
 * which text is reported when several would apply.
 */
#include "bridge/link_opener.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qovin {
namespace {

// Names on the left must be lowercase, because the lookup compares them with lowered text.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kPrograms{{
    {"open", "open"},
    {"start", "start"},
    {"xdg-open", "xdg-open"},
    {"gio", "gio"},
    {"gnome-open", "gnome-open"},
    {"kde-open", "kde-open"},
    {"wslview", "wslview"},
    {"firefox", "firefox"},
    {"chrome", "google-chrome"},
    {"google chrome", "google-chrome"},
    {"chromium", "chromium"},
    {"safari", "safari"},
}};

std::string replaceQuotes(const std::string& link) {
  std::string out;
  out.reserve(link.size());
  for (const char c : link) {
    if (c == '"') {
      out += "%22";
    } else {
      out += c;
    }
  }
  return out;
}

Error openFailure(std::string detail) { return Error("shell error", {"failed to open", std::move(detail)}); }

}  // namespace

// Lowers ASCII letters only and matches the whole name: "Google Chrome" gives "google-chrome",
// while a name with an argument added gives nothing.
std::optional<std::string> programForName(const std::string& with) {
  std::string lower = with;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  for (const auto& [name, program] : kPrograms) {
    if (name == lower) return std::string(program);
  }
  return std::nullopt;
}

Status LinkOpener::open(const std::string& path, const std::optional<std::string>& with) const {
  std::optional<std::string> program;
  // The program is checked first, even for a link outside the scope.
  if (with) {
    program = programForName(*with);
    if (!program) return Error("unknown program name: " + *with);
  }
  if (scope_ && !scope_->search(path)) {
    return openFailure("Scoped command argument at position 0 was found, but failed regex validation " +
                       scope_->source());
  }
  // A std::string can hold a NUL in its middle, where a C string would end.
  if (path.find('\0') != std::string::npos) {
    return openFailure("Scoped shell IO error: path contains NUL byte(s)");
  }
  // A value from `openLink` means failure; no value falls through to success.
  if (auto failure = platform_.openLink(replaceQuotes(path), program)) {
    return openFailure("Scoped shell IO error: " + failure->message + " (os error " + std::to_string(failure->code) +
                       ")");
  }
  return {};
}

}  // namespace qovin
