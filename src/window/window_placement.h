#pragma once

#include "window/window_types.h"

namespace qovin {

// Where a window's outer corner goes to centre it on a monitor. The client
// size (not the outer size) is centred, with divisions truncated toward zero,
// so every backend places the window on the same pixel.
inline PhysicalPosition centredOuterPosition(PhysicalPosition monitorPosition, PhysicalSize monitorSize,
                                             PhysicalSize clientSize) {
  const auto offset = [](std::uint32_t outer, std::uint32_t inner) {
    return static_cast<std::int32_t>((static_cast<std::int64_t>(outer) - static_cast<std::int64_t>(inner)) / 2);
  };
  return {monitorPosition.x + offset(monitorSize.width, clientSize.width),
          monitorPosition.y + offset(monitorSize.height, clientSize.height)};
}

}  // namespace qovin
