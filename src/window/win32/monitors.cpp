/*
 * Describes monitors as MonitorInfo values, in desktop coordinates that can be negative. Each
 * lookup first gets monitor handles from Windows, then passes them to describeMonitor, which reads
 * name, rectangle and scale. Nothing is cached, so a result reflects the moment of the call.
 */
#include "window/win32/monitors.h"

#include "window/win32/dpi.h"
#include "window/win32/wide_text.h"

namespace qovin::win32 {

MonitorInfo describeMonitor(HMONITOR monitor) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof(info);
  MonitorInfo result;
  // A handle that is no longer valid yields a default MonitorInfo, which allMonitors still puts in
  // its list.
  if (!GetMonitorInfoW(monitor, &info)) return result;
  if (info.szDevice[0] != L'\0') result.name = toUtf8(info.szDevice);
  result.position = {info.rcMonitor.left, info.rcMonitor.top};
  // Right and bottom are exclusive: left -1920 and right 0 give a width of 1920.
  result.size = {static_cast<std::uint32_t>(info.rcMonitor.right - info.rcMonitor.left),
                 static_cast<std::uint32_t>(info.rcMonitor.bottom - info.rcMonitor.top)};
  result.scaleFactor = scaleFactorForDpi(dpiForMonitor(monitor));
  return result;
}

std::vector<MonitorInfo> allMonitors() {
  std::vector<HMONITOR> handles;
  EnumDisplayMonitors(
      nullptr, nullptr,
      [](HMONITOR monitor, HDC, LPRECT, LPARAM data) -> BOOL {
        reinterpret_cast<std::vector<HMONITOR>*>(data)->push_back(monitor);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&handles));
  std::vector<MonitorInfo> monitors;
  monitors.reserve(handles.size());
  for (HMONITOR handle : handles) monitors.push_back(describeMonitor(handle));
  return monitors;
}

std::optional<MonitorInfo> primaryMonitor() {
  // The primary monitor is the one holding the desktop's origin.
  HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTONULL);
  if (monitor == nullptr) return std::nullopt;
  return describeMonitor(monitor);
}

std::optional<MonitorInfo> monitorOfWindow(HWND window) {
  // A window that touches no monitor gives no result, not the nearest one.
  HMONITOR monitor = MonitorFromWindow(window, MONITOR_DEFAULTTONULL);
  if (monitor == nullptr) return std::nullopt;
  return describeMonitor(monitor);
}

}  // namespace qovin::win32
