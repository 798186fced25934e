#pragma once

// The arithmetic and style rules of the main window, kept free of window
// handles so the cross-built tests can check them case by case.

#include <optional>

#include <windows.h>

#include "config/app_config.h"
#include "window/window_types.h"

namespace qovin::win32 {

struct WindowStyles {
  DWORD style = 0;
  DWORD exStyle = 0;
};

// Styles from the entry's flags. A top-level window without an owner always
// gets a taskbar button (WS_EX_APPWINDOW); skipTaskbar is applied afterwards
// through the taskbar list.
WindowStyles stylesFor(const WindowEntry& entry);

// A paired setting applies only when both members are present.
struct LogicalPair {
  double first = 0;
  double second = 0;
};
std::optional<LogicalPair> pairOf(const std::optional<double>& first, const std::optional<double>& second);

// The client size in physical pixels: the logical size times the scale
// factor, kept within the minimum and maximum pairs (also scaled).
PhysicalSize physicalClientSize(const WindowEntry& entry, double scaleFactor);

// Logical to physical, rounded to the nearest pixel.
LONG toPhysical(double logical, double scaleFactor);

// The outer position that centres a window with the given client size on a
// monitor rectangle. Integer division truncating toward zero, as specified:
// the client size (not the outer size) is what gets centred.
PhysicalPosition centredPosition(const RECT& monitor, PhysicalSize clientSize);

// Which resize edge of an undecorated window a cursor point is on, with a
// border band of trunc(dpi / 96 * 5) pixels; HTCLIENT inside. Returns a
// hit-test code (HTLEFT, HTTOPRIGHT, ...).
LRESULT resizeEdgeAt(POINT cursor, const RECT& window, UINT dpi);

}  // namespace qovin::win32
