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

// The document a web view shows: the engine's count of the documents it has
// committed in that view (a reload or a navigation commits a new one; a page
// restored from the engine's back/forward cache would not, which is why that
// cache is kept off), and the committed document's address ("" before the
// first commit).
struct ShownDocument {
  std::uint64_t number = 0;
  std::string url;
};

struct MonitorInfo {
  std::optional<std::string> name;
  PhysicalSize size;
  PhysicalPosition position;  // top-left corner on the desktop
  double scaleFactor = 1.0;
  bool operator==(const MonitorInfo&) const = default;
};

}  // namespace qovin
