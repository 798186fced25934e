#pragma once

// DPI helpers. The program's header says Windows 6.0, so every function newer
// than that is looked up at run time and has a fallback.

#include <windows.h>

namespace qovin::win32 {

// Which awareness the process ended up with (for tests and diagnostics).
enum class DpiAwareness { PerMonitorV2, PerMonitor, PerMonitorShcore, System, Unchanged };

// The system functions that set a process's awareness, newest first; each
// is null where the system lacks it.
struct DpiAwarenessFunctions {
  BOOL(WINAPI* setContext)(DPI_AWARENESS_CONTEXT) = nullptr;  // user32, Windows 10 1607+
  HRESULT(WINAPI* setShcoreAwareness)(int) = nullptr;          // shcore, Windows 8.1+
  BOOL(WINAPI* setSystemAware)() = nullptr;                    // user32, Windows Vista+
};
DpiAwarenessFunctions systemDpiAwarenessFunctions();

// Per-monitor awareness version 2; else version 1; else the shell's older
// per-monitor process setting; else system awareness. Call once, before any
// window exists.
DpiAwareness makeProcessDpiAware(const DpiAwarenessFunctions& functions = systemDpiAwarenessFunctions());

// The window's DPI; the monitor's or the system's where that is unavailable.
UINT dpiForWindow(HWND window);
UINT dpiForMonitor(HMONITOR monitor);

inline double scaleFactorForDpi(UINT dpi) { return static_cast<double>(dpi) / USER_DEFAULT_SCREEN_DPI; }

// AdjustWindowRectExForDpi where it exists, else AdjustWindowRectEx (whose
// frame is the system DPI's, the best an older system can do).
bool adjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi);

}  // namespace qovin::win32
