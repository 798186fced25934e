#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace qovin {

// True when every character of `text` (UTF-8) is alphabetic or numeric in the
// Unicode sense, or one of - / : _. The empty text passes; invalid UTF-8 fails.
// Event names and window labels from pages must pass this rule, which also
// guarantees they can never close a string literal in a generated script.
bool isEventNameText(std::string_view text);

// Converts UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::u16string utf8ToUtf16(std::string_view text);

// Replaces every invalid UTF-8 sequence with U+FFFD (one per maximal subpart).
std::string toValidUtf8(std::string_view text);

// UTS #46 ToASCII with the URL Standard's settings (CheckBidi, CheckJoiners,
// non-transitional; CheckHyphens off). With `beStrict` off, STD3 rules and DNS
// length checks are off too. Returns nothing when the domain is invalid.
std::optional<std::string> domainToAscii(std::string_view domain, bool beStrict);

// A compiled regular expression with ICU semantics: case-sensitive, "." does
// not match a line feed, \w is the UTS #18 word class. Thread-safe.
class Regex {
 public:
  static Result<Regex> compile(std::string_view pattern);

  // Unanchored search anywhere in `text`; a "^" in the pattern anchors at the
  // start of the whole text.
  [[nodiscard]] bool search(std::string_view text) const;
  [[nodiscard]] const std::string& source() const noexcept { return source_; }

 private:
  struct Compiled;
  Regex(std::string source, std::shared_ptr<const Compiled> compiled);

  std::string source_;
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace qovin
