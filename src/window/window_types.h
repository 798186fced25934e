#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace qovin {

// Everything a window reports is in physical pixels.
struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const PhysicalPosition&) const = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PhysicalSize&) const = default;
};

struct MonitorInfo {
  std::optional<std::string> name;
  PhysicalSize size;
  PhysicalPosition position;  // top-left corner on the desktop
  double scaleFactor = 1.0;
  bool operator==(const MonitorInfo&) const = default;
};

// A view, not a copy: the pixels must live as long as the program (the
// icon embedded in it). A 256 x 256 icon is 256 KiB, and each copy of it
// stayed in the host's memory for the whole run.
struct RgbaImage {
  std::span<const std::uint8_t> pixels;  // straight RGBA, top row first
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

}  // namespace qovin
