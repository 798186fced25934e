/*
 * Turns a window entry's settings into Win32 style bits and a physical client size, places such a
 * size on a monitor, and finds the resize edge under a cursor. The functions share no state and
 * work only from their arguments. Sizes pass through toPhysical before they are compared, so the
 * limits and the requested size are in the same unit.
 */
#include "window/win32/window_rules.h"

#include <algorithm>
#include <cmath>

namespace qovin::win32 {

// Bits are granted first and stripped afterwards, so the order matters: an undecorated or
// full-screen entry loses its frame bits even when resizable has just added them.
WindowStyles stylesFor(const WindowEntry& entry) {
  WindowStyles styles;
  styles.style = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  styles.exStyle = WS_EX_WINDOWEDGE | WS_EX_ACCEPTFILES | WS_EX_APPWINDOW;
  if (entry.resizable) styles.style |= WS_SIZEBOX;
  if (entry.minimizable) styles.style |= WS_MINIMIZEBOX;
  // The maximize box needs both flags, so a window of fixed size never gets one.
  if (entry.resizable && entry.maximizable) styles.style |= WS_MAXIMIZEBOX;
  if (entry.alwaysOnTop) styles.exStyle |= WS_EX_TOPMOST;
  // Without a native frame the host draws no caption and resizes the window
  // itself from the page's mouse texts (see the web view's message handler).
  if (!entry.decorated) styles.style &= ~static_cast<DWORD>(WS_CAPTION | WS_SIZEBOX);
  if (entry.fullscreen) {
    styles.style &= ~static_cast<DWORD>(WS_CAPTION | WS_SYSMENU | WS_SIZEBOX | WS_MINIMIZEBOX | WS_MAXIMIZEBOX);
  }
  return styles;
}

std::optional<LogicalPair> pairOf(const std::optional<double>& first, const std::optional<double>& second) {
  if (!first || !second) return std::nullopt;
  return LogicalPair{*first, *second};
}

// Halves round away from zero: 333 at a scale of 1.5 is 499.5 and becomes 500.
LONG toPhysical(double logical, double scaleFactor) { return static_cast<LONG>(std::lround(logical * scaleFactor)); }

PhysicalSize physicalClientSize(const WindowEntry& entry, double scaleFactor) {
  LONG width = toPhysical(entry.width, scaleFactor);
  LONG height = toPhysical(entry.height, scaleFactor);
  if (auto minimum = pairOf(entry.minWidth, entry.minHeight)) {
    width = std::max(width, toPhysical(minimum->first, scaleFactor));
    height = std::max(height, toPhysical(minimum->second, scaleFactor));
  }
  // The maximum is applied last and so wins over a larger minimum: at scale 1, width 700 with
  // minimum 800 and maximum 600 goes to 800, then 600.
  if (auto maximum = pairOf(entry.maxWidth, entry.maxHeight)) {
    width = std::min(width, toPhysical(maximum->first, scaleFactor));
    height = std::min(height, toPhysical(maximum->second, scaleFactor));
  }
  // A negative size becomes 0 here, because the unsigned cast would turn -1 into 4294967295.
  return {static_cast<std::uint32_t>(std::max<LONG>(width, 0)), static_cast<std::uint32_t>(std::max<LONG>(height, 0))};
}

PhysicalPosition centredPosition(const RECT& monitor, PhysicalSize clientSize) {
  // Signed 64-bit values let the difference go negative: a client width of 2001 on a 1920 monitor
  // gives -81 / 2 = -40.
  const std::int64_t monitorWidth = std::int64_t{monitor.right} - monitor.left;
  const std::int64_t monitorHeight = std::int64_t{monitor.bottom} - monitor.top;
  // C++ division truncates toward zero, which is the rule even when the
  // window is larger than the monitor.
  const std::int64_t x = monitor.left + (monitorWidth - std::int64_t{clientSize.width}) / 2;
  const std::int64_t y = monitor.top + (monitorHeight - std::int64_t{clientSize.height}) / 2;
  return {static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)};
}

LRESULT resizeEdgeAt(POINT cursor, const RECT& window, UINT dpi) {
  // Dividing as double keeps the fraction until the final cast: 144 dpi gives 7.5, so a band of 7
  // pixels.
  const LONG band = static_cast<LONG>(static_cast<double>(dpi) / USER_DEFAULT_SCREEN_DPI * 5.0);
  const bool left = cursor.x < window.left + band;
  const bool right = cursor.x >= window.right - band;
  const bool top = cursor.y < window.top + band;
  const bool bottom = cursor.y >= window.bottom - band;
  // Corners are tested before sides, since a corner point also satisfies both single-side tests.
  // Where bands overlap in a tiny window, left wins over right and top over bottom.
  if (top && left) return HTTOPLEFT;
  if (top && right) return HTTOPRIGHT;
  if (bottom && left) return HTBOTTOMLEFT;
  if (bottom && right) return HTBOTTOMRIGHT;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  if (top) return HTTOP;
  if (bottom) return HTBOTTOM;
  return HTCLIENT;
}

}  // namespace qovin::win32
