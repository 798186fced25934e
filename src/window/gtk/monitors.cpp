/*
 * Turns GDK's monitors into MonitorInfo values in physical pixels by multiplying each logical
 * geometry by that monitor's own integer scale factor.
 */
#include "window/gtk/monitors.h"

#include <cstdint>

namespace qovin::gtk {

MonitorInfo describeMonitor(GdkMonitor* monitor) {
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  const int scale = gdk_monitor_get_scale_factor(monitor);
  MonitorInfo info;
  // X11 names each output after its connector or model; both may be absent.
  if (const char* model = gdk_monitor_get_model(monitor)) info.name = model;
  // With factor 2, a logical 1920x1080 area at x 1920 becomes 3840x2160 at x 3840.
  info.size = {static_cast<std::uint32_t>(area.width * scale), static_cast<std::uint32_t>(area.height * scale)};
  info.position = {area.x * scale, area.y * scale};
  info.scaleFactor = scale;
  return info;
}

std::vector<MonitorInfo> allMonitors(GdkDisplay* display) {
  std::vector<MonitorInfo> monitors;
  const int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    // GDK answers null for an index it no longer has; that entry is skipped, so the list may be
    // shorter than count.
    if (GdkMonitor* monitor = gdk_display_get_monitor(display, i)) monitors.push_back(describeMonitor(monitor));
  }
  return monitors;
}

std::optional<MonitorInfo> primaryMonitor(GdkDisplay* display) {
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) return std::nullopt;
  return describeMonitor(monitor);
}

}  // namespace qovin::gtk
