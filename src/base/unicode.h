#pragma once

#include <optional>
#include <string>
#include <string_view>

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

}  // namespace qovin
