#pragma once

#include <cstddef>

namespace qovin {

inline constexpr unsigned kDefaultIconWidth = 256;
inline constexpr unsigned kDefaultIconHeight = 256;
inline constexpr std::size_t kDefaultIconBytes = std::size_t{kDefaultIconWidth} * kDefaultIconHeight * 4;

// Straight (not premultiplied) RGBA, top row first: the decoded pixels of the
// PNG image in icons/favicon.ico, produced at build time.
extern const unsigned char kDefaultIconRgba[kDefaultIconBytes];

}  // namespace qovin
