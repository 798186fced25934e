#include "base/semver.h"

#include <charconv>
#include <cstddef>
#include <utility>

namespace qovin {
namespace {

// Versions may come from pages or files we do not control, so the text echoed
// into an error is bounded and shows control and non-ASCII bytes as \xNN:
// an error message must not carry a megabyte or a terminal escape along.
constexpr std::size_t kMaxEchoedBytes = 64;

void appendEscaped(std::string& out, char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7F) {
    out += c;
    return;
  }
  constexpr char kHex[] = "0123456789abcdef";
  out += "\\x";
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

std::string quoted(std::string_view text) {
  std::string out = "`";
  const std::size_t shown = text.size() < kMaxEchoedBytes ? text.size() : kMaxEchoedBytes;
  for (std::size_t i = 0; i < shown; ++i) appendEscaped(out, text[i]);
  if (shown < text.size()) out += "...";
  out += '`';
  return out;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isIdentifierChar(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool isWhitespace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool allDigits(std::string_view text) {
  for (const char c : text) {
    if (!isDigit(c)) return false;
  }
  return true;
}

std::vector<std::string_view> splitOnDots(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, dot - start));
    start = dot + 1;
  }
}

// A numeric part or numeric identifier: digits only, no leading zero, and it
// must fit our 64-bit fields. `what` names it for the error, e.g. "minor version".
Result<std::uint64_t> parseNumber(std::string_view digits, const std::string& what) {
  if (digits.empty()) return Error(what + " is empty");
  if (!allDigits(digits)) return Error(what + " " + quoted(digits) + " is not a number");
  if (digits.size() > 1 && digits.front() == '0') {
    return Error(what + " " + quoted(digits) + " has a leading zero");
  }
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    return Error(what + " " + quoted(digits) + " does not fit in 64 bits");
  }
  return value;
}

// Catches what no identifier may hold before the text is cut into parts, so
// the error can point at the offending byte.
Status checkCharacters(std::string_view text) {
  bool seenPlus = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto where = [i] { return " at offset " + std::to_string(i); };
    if (isWhitespace(c)) return Error("whitespace" + where() + " is not allowed");
    if (c == '+') {
      if (seenPlus) return Error("a second `+`" + where() + "; build metadata cannot contain `+`");
      seenPlus = true;
      continue;
    }
    if (c != '.' && !isIdentifierChar(c)) {
      std::string shown;
      appendEscaped(shown, c);
      return Error("character `" + shown + "`" + where() +
                   " is not allowed; identifiers use only ASCII letters, digits and `-`");
    }
  }
  return {};
}

Result<std::vector<PreReleaseId>> parsePreRelease(std::string_view text) {
  std::vector<PreReleaseId> ids;
  const auto parts = splitOnDots(text);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    if (part.empty()) {
      return Error("pre-release identifier " + std::to_string(i + 1) + " is empty");
    }
    if (allDigits(part)) {
      auto number = parseNumber(part, "numeric pre-release identifier");
      if (!number) return std::move(number).error();
      ids.emplace_back(*number);
    } else {
      ids.emplace_back(std::string(part));
    }
  }
  return ids;
}

// Build identifiers are opaque: digits with leading zeros ("001") are fine.
Result<std::vector<std::string>> parseBuild(std::string_view text) {
  std::vector<std::string> ids;
  const auto parts = splitOnDots(text);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].empty()) {
      return Error("build identifier " + std::to_string(i + 1) + " is empty");
    }
    ids.emplace_back(parts[i]);
  }
  return ids;
}

Result<SemVer> parseChecked(std::string_view text) {
  if (text.empty()) return Error("the text is empty");
  if ((text.front() == 'v' || text.front() == 'V') && text.size() > 1 && isDigit(text[1])) {
    return Error("a leading `v` is not part of a semantic version");
  }
  if (auto status = checkCharacters(text); !status) return status.error();

  // The first '+' starts build metadata and the first '-' before it starts the
  // pre-release; later hyphens belong to identifiers ("1.0.0-x-y").
  const std::size_t plus = text.find('+');
  const std::string_view beforeBuild = text.substr(0, plus);
  const std::size_t dash = beforeBuild.find('-');
  const std::string_view core = beforeBuild.substr(0, dash);

  SemVer version;
  const auto parts = splitOnDots(core);
  if (parts.size() != 3) {
    return Error("expected three numeric parts `major.minor.patch`, found " +
                 std::to_string(parts.size()));
  }
  static const std::string kNames[] = {"major version", "minor version", "patch version"};
  std::uint64_t* const fields[] = {&version.major, &version.minor, &version.patch};
  for (std::size_t i = 0; i < 3; ++i) {
    auto number = parseNumber(parts[i], kNames[i]);
    if (!number) return std::move(number).error();
    *fields[i] = *number;
  }

  if (dash != std::string_view::npos) {
    auto ids = parsePreRelease(beforeBuild.substr(dash + 1));
    if (!ids) return std::move(ids).error();
    version.preRelease = std::move(*ids);
  }
  if (plus != std::string_view::npos) {
    auto ids = parseBuild(text.substr(plus + 1));
    if (!ids) return std::move(ids).error();
    version.build = std::move(*ids);
  }
  return version;
}

}  // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
  auto parsed = parseChecked(text);
  if (!parsed) return std::move(parsed).error().context("invalid semantic version " + quoted(text));
  return parsed;
}

std::string SemVer::toString() const {
  std::string out =
      std::to_string(major) + '.' + std::to_string(minor) + '.' + std::to_string(patch);
  for (std::size_t i = 0; i < preRelease.size(); ++i) {
    out += i == 0 ? '-' : '.';
    if (const auto* number = std::get_if<std::uint64_t>(&preRelease[i])) {
      out += std::to_string(*number);
    } else {
      out += std::get<std::string>(preRelease[i]);
    }
  }
  for (std::size_t i = 0; i < build.size(); ++i) {
    out += i == 0 ? '+' : '.';
    out += build[i];
  }
  return out;
}

std::weak_ordering SemVer::operator<=>(const SemVer& other) const {
  if (const auto order = major <=> other.major; order != 0) return order;
  if (const auto order = minor <=> other.minor; order != 0) return order;
  if (const auto order = patch <=> other.patch; order != 0) return order;
  // A release ranks above every pre-release of the same version.
  if (preRelease.empty() || other.preRelease.empty()) {
    return preRelease.empty() <=> other.preRelease.empty();
  }
  // Identifier by identifier; when one list is a prefix of the other, the
  // longer one ranks higher. That is the vector's lexicographic comparison.
  return preRelease <=> other.preRelease;
}

bool SemVer::operator==(const SemVer& other) const {
  return major == other.major && minor == other.minor && patch == other.patch &&
         preRelease == other.preRelease;
}

}  // namespace qovin
