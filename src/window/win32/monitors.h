#pragma once

#include <optional>
#include <vector>

#include <windows.h>

#include "window/window_types.h"

namespace qovin::win32 {

// Name (the display device), full rectangle in physical pixels and scale factor.
MonitorInfo describeMonitor(HMONITOR monitor);
std::vector<MonitorInfo> allMonitors();
std::optional<MonitorInfo> primaryMonitor();
std::optional<MonitorInfo> monitorOfWindow(HWND window);

}  // namespace qovin::win32
