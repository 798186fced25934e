/*
 * Turns RGBA pixels into a Windows icon, first refusing a buffer that does not fit its dimensions,
 * because CreateIcon reads raw pointers without knowing their lengths.
 */
#include "window/win32/window_icon.h"

#include <vector>

#include "window/win32/wide_text.h"

namespace qovin::win32 {

Status checkIconBuffer(const RgbaImage& image) {
  if (image.pixels.size() % 4 != 0) return Error("the icon's RGBA buffer length is not divisible by 4");
  const std::size_t pixels = image.pixels.size() / 4;
  // Widened before multiplying: in 32 bits, 65536 x 65536 would wrap to 0.
  const std::size_t expected = std::size_t{image.width} * image.height;
  if (pixels != expected) {
    return Error("the icon's dimensions do not match its pixels: expected " + std::to_string(expected) +
                 " pixels, found " + std::to_string(pixels));
  }
  return {};
}

Result<HICON> createIconFromRgba(const RgbaImage& image) {
  Status checked = checkIconBuffer(image);
  if (!checked.ok()) return checked.error();
  std::vector<BYTE> bgra(image.pixels.begin(), image.pixels.end());
  for (std::size_t i = 0; i + 3 < bgra.size(); i += 4) std::swap(bgra[i], bgra[i + 2]);
  // With 32-bit colour the alpha channel decides transparency; the mask only
  // has to exist. Its rows are padded to 16 bits.
  const std::size_t maskStride = ((std::size_t{image.width} + 15) / 16) * 2;
  // A width of 17 gives (17 + 15) / 16 * 2 = 4 bytes a row, a width of 16 gives 2.
  const std::vector<BYTE> mask(maskStride * image.height, 0);
  // CreateIcon copies both bitmaps, so the vectors may be freed on return.
  HICON icon = CreateIcon(GetModuleHandleW(nullptr), static_cast<int>(image.width), static_cast<int>(image.height), 1,
                          32, mask.data(), bgra.data());
  if (icon == nullptr) {
    const DWORD code = GetLastError();
    return Error("failed to create the window icon: " + systemErrorText(code) + " (os error " +
                 std::to_string(code) + ")");
  }
  return icon;
}

}  // namespace qovin::win32
