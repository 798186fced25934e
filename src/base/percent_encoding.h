#pragma once

#include <string>
#include <string_view>

namespace qovin {

// The byte sets that URL components escape. Each set contains the one before
// it in this list except SpecialQuery (which adds the apostrophe to Query) and
// Fragment (a separate branch off C0Control). Every set contains all bytes
// above 0x7E, so escaping UTF-8 byte by byte is the same as escaping it code
// point by code point.
enum class PercentEncodeSet { C0Control, Fragment, Query, SpecialQuery, Path, Userinfo };

[[nodiscard]] bool isInPercentEncodeSet(unsigned char byte, PercentEncodeSet set) noexcept;

// Appends `byte`, as "%XX" with upper-case hex digits when it is in `set`.
void appendPercentEncoded(std::string& out, unsigned char byte, PercentEncodeSet set);
void appendPercentEncoded(std::string& out, std::string_view bytes, PercentEncodeSet set);

// Replaces each "%XX" (hex digits of either case) by its byte; a "%" not
// followed by two hex digits stays as it is. The result may be invalid UTF-8.
[[nodiscard]] std::string percentDecode(std::string_view input);

}  // namespace qovin
