/*
 * Looks up newer DPI functions at run time and steps down to older ones where they are absent.
 * Process awareness is tried from newest to oldest and has to be settled before windows are
 * measured, since it governs the values Windows reports. DPI queries fall back from window to
 * monitor to screen, and each ends in a nonzero value, so a scale factor is never zero.
 */
#include "window/win32/dpi.h"

namespace qovin::win32 {
namespace {

template <typename Fn>
Fn lookUp(const wchar_t* module, const char* name) {
  // A module already in the process is used as it is; otherwise it is loaded from System32 only,
  // so a DLL of that name beside the program is not picked up. The handle is never freed, which
  // keeps the returned pointer valid.
  HMODULE handle = GetModuleHandleW(module);
  if (handle == nullptr) handle = LoadLibraryExW(module, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (handle == nullptr) return nullptr;
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(handle, name)));
}

// From shellscalingapi.h, which needs Windows 8.1 headers.
constexpr int kProcessPerMonitorDpiAware = 2;
constexpr int kMonitorDpiEffective = 0;

using SetProcessDpiAwarenessContextFn = BOOL(WINAPI*)(DPI_AWARENESS_CONTEXT);
using SetProcessDpiAwarenessFn = HRESULT(WINAPI*)(int);
using SetProcessDpiAwareFn = BOOL(WINAPI*)();
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using GetDpiForMonitorFn = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using AdjustWindowRectExForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

UINT systemDpi() {
  HDC screen = GetDC(nullptr);
  if (screen == nullptr) return USER_DEFAULT_SCREEN_DPI;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
  ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : USER_DEFAULT_SCREEN_DPI;
}

}  // namespace

DpiAwarenessFunctions systemDpiAwarenessFunctions() {
  DpiAwarenessFunctions functions;
  functions.setContext = lookUp<SetProcessDpiAwarenessContextFn>(L"user32.dll", "SetProcessDpiAwarenessContext");
  functions.setShcoreAwareness = lookUp<SetProcessDpiAwarenessFn>(L"shcore.dll", "SetProcessDpiAwareness");
  functions.setSystemAware = lookUp<SetProcessDpiAwareFn>(L"user32.dll", "SetProcessDPIAware");
  return functions;
}

DpiAwareness makeProcessDpiAware(const DpiAwarenessFunctions& functions) {
  if (functions.setContext != nullptr) {
    if (functions.setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) return DpiAwareness::PerMonitorV2;
    // Windows 10 before 1703 knows the function but not version 2.
    if (functions.setContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE)) return DpiAwareness::PerMonitor;
  }
  // Reached on Windows 8.1, for example, where setContext is null, and also when both context
  // calls failed. The first success returns at once, because a process's awareness is set only
  // once.
  if (functions.setShcoreAwareness != nullptr &&
      SUCCEEDED(functions.setShcoreAwareness(kProcessPerMonitorDpiAware))) {
    return DpiAwareness::PerMonitorShcore;
  }
  if (functions.setSystemAware != nullptr && functions.setSystemAware()) return DpiAwareness::System;
  return DpiAwareness::Unchanged;
}

UINT dpiForMonitor(HMONITOR monitor) {
  // Looked up on the first call only; a null result is kept too, so older systems go straight to
  // the screen's DPI.
  static const auto getForMonitor = lookUp<GetDpiForMonitorFn>(L"shcore.dll", "GetDpiForMonitor");
  if (getForMonitor != nullptr && monitor != nullptr) {
    UINT x = 0;
    UINT y = 0;
    if (SUCCEEDED(getForMonitor(monitor, kMonitorDpiEffective, &x, &y)) && x > 0) return x;
  }
  return systemDpi();
}

UINT dpiForWindow(HWND window) {
  static const auto getForWindow = lookUp<GetDpiForWindowFn>(L"user32.dll", "GetDpiForWindow");
  if (getForWindow != nullptr) {
    const UINT dpi = getForWindow(window);
    if (dpi > 0) return dpi;
  }
  return dpiForMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST));
}

bool adjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi) {
  static const auto adjustForDpi = lookUp<AdjustWindowRectExForDpiFn>(L"user32.dll", "AdjustWindowRectExForDpi");
  if (adjustForDpi != nullptr) return adjustForDpi(&rect, style, FALSE, exStyle, dpi) != FALSE;
  return AdjustWindowRectEx(&rect, style, FALSE, exStyle) != FALSE;
}

}  // namespace qovin::win32
