#pragma once

#include <cstdint>
#include <span>

namespace qovin {

// A view, not a copy: the pixels must live as long as the program (the
// icon embedded in it). A 256 x 256 icon is 256 KiB, and each copy of it
// stayed in the host's memory for the whole run.
struct RgbaImage {
  std::span<const std::uint8_t> pixels;  // straight RGBA, top row first
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

}  // namespace qovin
