#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/rgba_image.h"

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

}  // namespace qovin
