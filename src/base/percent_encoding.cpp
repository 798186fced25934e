/*
 * Escapes bytes for URL components and undoes such escapes. Encoding asks isInPercentEncodeSet
 * about one byte at a time, with the larger sets built from two helper predicates; decoding needs
 * no set. A '%' is in none of the sets, so existing escapes pass through the encoder unchanged.
 */
#include "base/percent_encoding.h"

namespace qovin {
namespace {

int hexValue(unsigned char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool inQuerySet(unsigned char byte) noexcept {
  return byte < 0x20 || byte > 0x7E || byte == ' ' || byte == '"' || byte == '#' || byte == '<' || byte == '>';
}

bool inPathSet(unsigned char byte) noexcept {
  return inQuerySet(byte) || byte == '?' || byte == '^' || byte == '`' || byte == '{' || byte == '}';
}

}  // namespace

bool isInPercentEncodeSet(unsigned char byte, PercentEncodeSet set) noexcept {
  switch (set) {
    case PercentEncodeSet::C0Control:
      return byte < 0x20 || byte > 0x7E;
    case PercentEncodeSet::Fragment:
      return byte < 0x20 || byte > 0x7E || byte == ' ' || byte == '"' || byte == '<' || byte == '>' || byte == '`';
    case PercentEncodeSet::Query:
      return inQuerySet(byte);
    case PercentEncodeSet::SpecialQuery:
      return inQuerySet(byte) || byte == '\'';
    case PercentEncodeSet::Path:
      return inPathSet(byte);
    case PercentEncodeSet::Userinfo:
      return inPathSet(byte) || byte == '/' || byte == ':' || byte == ';' || byte == '=' || byte == '@' ||
             (byte >= '[' && byte <= '^') || byte == '|';
  }
  // Reached only by a value outside the enumerators; every byte is then escaped.
  return true;
}

void appendPercentEncoded(std::string& out, unsigned char byte, PercentEncodeSet set) {
  if (!isInPercentEncodeSet(byte, set)) {
    out += static_cast<char>(byte);
    return;
  }
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0F];
}

void appendPercentEncoded(std::string& out, std::string_view bytes, PercentEncodeSet set) {
  for (const char c : bytes) appendPercentEncoded(out, static_cast<unsigned char>(c), set);
}

// One pass whose output is not decoded again: "%2541" gives "%41". A '+' stays a '+'.
std::string percentDecode(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  for (std::size_t i = 0; i < input.size(); ++i) {
    // Both digits must lie inside the input, so a trailing "%4" is copied as it is. In "%41" the
    // digits 4 and 1 make 0x41, an A; adding 2 to i leaves the loop's own step to pass the third
    // byte.
    if (input[i] == '%' && i + 2 < input.size()) {
      const int high = hexValue(static_cast<unsigned char>(input[i + 1]));
      const int low = hexValue(static_cast<unsigned char>(input[i + 2]));
      if (high >= 0 && low >= 0) {
        out += static_cast<char>((high << 4) | low);
        i += 2;
        continue;
      }
    }
    out += input[i];
  }
  return out;
}

}  // namespace qovin
