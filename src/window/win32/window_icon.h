#pragma once

#include <windows.h>

#include "base/result.h"
#include "window/window_types.h"

namespace qovin::win32 {

// Checks the buffer against its dimensions, then makes a 32-bit, one-plane
// icon from it: red and blue swapped (the icon's bytes are blue, green, red,
// alpha) with the transparency taken from the alpha channel. The caller owns
// the icon (DestroyIcon).
Result<HICON> createIconFromRgba(const RgbaImage& image);

// The checks alone, for the failure texts.
Status checkIconBuffer(const RgbaImage& image);

}  // namespace qovin::win32
