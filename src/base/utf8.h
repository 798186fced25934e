#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qovin::utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;
inline constexpr char32_t kInvalid = 0xFFFFFFFF;

// Decodes the code point at `pos` and advances `pos` past it. An ill-formed
// sequence yields kInvalid and advances past its maximal subpart, so that each
// bad subpart maps to one U+FFFD as the Encoding Standard does.
char32_t next(std::string_view text, std::size_t& pos) noexcept;

void append(std::string& out, char32_t codePoint);

bool isValid(std::string_view text) noexcept;

}  // namespace qovin::utf8
