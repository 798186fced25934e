#pragma once

#include <cstdint>
#include <cstring>

namespace qovin::json {

// A plain byte stands for itself inside a JSON string, in the text and in the
// value alike: printable ASCII other than the quote and the backslash.
inline bool isPlainByte(unsigned char byte) { return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\'; }

// The first byte at or after `at` that is not plain, or `end`. Long strings
// are mostly plain, so it looks at eight bytes at a time: a word holds a byte
// that is not plain if one of its bytes is below 0x20, has the top bit set or
// equals a quote or a backslash. (The zero-byte test may also flag a byte
// just above a true one, never a word without one; the byte loop then finds
// the exact place.)
inline const char* skipPlainBytes(const char* at, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
  const auto zeroByteIn = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighBits; };
  while (end - at >= 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    const std::uint64_t control = (word - kOnes * 0x20) & ~word & kHighBits;
    if (((word & kHighBits) | control | zeroByteIn(word ^ (kOnes * '"')) | zeroByteIn(word ^ (kOnes * '\\'))) != 0) {
      break;
    }
    at += 8;
  }
  while (at != end && isPlainByte(static_cast<unsigned char>(*at))) ++at;
  return at;
}

}  // namespace qovin::json
