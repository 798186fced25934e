#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <vector>

#include "window/window_types.h"

namespace qovin::gtk {

// Monitors in physical pixels: GTK 3 reports logical ("application")
// pixels and an integer scale factor per monitor.
MonitorInfo describeMonitor(GdkMonitor* monitor);
std::vector<MonitorInfo> allMonitors(GdkDisplay* display);
// The primary monitor; none when the display names none.
std::optional<MonitorInfo> primaryMonitor(GdkDisplay* display);

}  // namespace qovin::gtk
