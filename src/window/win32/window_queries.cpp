// The window queries of the built-in Window operations, answered from the
// window system on the main thread. Everything is in physical pixels.
#include "window/win32/monitors.h"
#include "window/win32/wide_text.h"
#include "window/win32/win32_window.h"

namespace qovin::win32 {
namespace {

// Each query tests hwnd() before anything else and returns this error when it is null, so neither
// a system call nor state_ is used without a window.
Error gone() { return Error("the window is gone"); }

// The right and bottom edges of a RECT are exclusive, so plain differences give the size: left 100
// and right 900 make 800. The unsigned casts rely on right >= left and bottom >= top.
PhysicalSize sizeOf(const RECT& rect) {
  return {static_cast<std::uint32_t>(rect.right - rect.left), static_cast<std::uint32_t>(rect.bottom - rect.top)};
}

// True only when all the bits are set. WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so a
// border alone does not count as a caption.
bool hasStyle(HWND hwnd, LONG_PTR bits) { return (GetWindowLongPtrW(hwnd, GWL_STYLE) & bits) == bits; }

}  // namespace

Result<double> Win32Window::scaleFactor() const {
  if (hwnd() == nullptr) return gone();
  return state_->scaleFactor;
}

Result<PhysicalPosition> Win32Window::innerPosition() const {
  if (hwnd() == nullptr) return gone();
  POINT origin{0, 0};
  ClientToScreen(hwnd(), &origin);
  return PhysicalPosition{origin.x, origin.y};
}

Result<PhysicalPosition> Win32Window::outerPosition() const {
  if (hwnd() == nullptr) return gone();
  RECT rect{};
  GetWindowRect(hwnd(), &rect);
  return PhysicalPosition{rect.left, rect.top};
}

Result<PhysicalSize> Win32Window::innerSize() const {
  if (hwnd() == nullptr) return gone();
  RECT rect{};
  GetClientRect(hwnd(), &rect);
  return sizeOf(rect);
}

Result<PhysicalSize> Win32Window::outerSize() const {
  if (hwnd() == nullptr) return gone();
  RECT rect{};
  GetWindowRect(hwnd(), &rect);
  return sizeOf(rect);
}

Result<bool> Win32Window::isFullscreen() const {
  if (hwnd() == nullptr) return gone();
  return state_->fullscreen;
}

Result<bool> Win32Window::isMinimized() const {
  if (hwnd() == nullptr) return gone();
  return IsIconic(hwnd()) != FALSE;
}

Result<bool> Win32Window::isMaximized() const {
  if (hwnd() == nullptr) return gone();
  return IsZoomed(hwnd()) != FALSE;
}

Result<bool> Win32Window::isFocused() const {
  if (hwnd() == nullptr) return gone();
  // The foreground window is a top-level one, so this stays true while a child window inside it
  // has the keyboard focus.
  return GetForegroundWindow() == hwnd();
}

Result<bool> Win32Window::isDecorated() const {
  if (hwnd() == nullptr) return gone();
  return hasStyle(hwnd(), WS_CAPTION);
}

Result<bool> Win32Window::isResizable() const {
  if (hwnd() == nullptr) return gone();
  return hasStyle(hwnd(), WS_SIZEBOX);
}

Result<bool> Win32Window::isMaximizable() const {
  if (hwnd() == nullptr) return gone();
  return hasStyle(hwnd(), WS_MAXIMIZEBOX);
}

Result<bool> Win32Window::isMinimizable() const {
  if (hwnd() == nullptr) return gone();
  return hasStyle(hwnd(), WS_MINIMIZEBOX);
}

Result<bool> Win32Window::isClosable() const {
  if (hwnd() == nullptr) return gone();
  // Closability has no style bit; it is read from the system menu's Close item. FALSE fetches the
  // menu as it stands, where TRUE would reset it to the default.
  HMENU menu = GetSystemMenu(hwnd(), FALSE);
  if (menu == nullptr) return false;
  const UINT menuState = GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND);
  // A state of -1 means the menu has no Close item, which counts as not closable.
  return menuState != static_cast<UINT>(-1) && (menuState & (MF_DISABLED | MF_GRAYED)) == 0;
}

Result<bool> Win32Window::isVisible() const {
  if (hwnd() == nullptr) return gone();
  return IsWindowVisible(hwnd()) != FALSE;
}

Result<std::string> Win32Window::title() const {
  if (hwnd() == nullptr) return gone();
  const int length = GetWindowTextLengthW(hwnd());
  // The reported length leaves out the terminator, so "abc" needs 4 characters here. It may also
  // exceed the real length, which is why the text is cut to the copied count afterwards.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(hwnd(), text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return toUtf8(text);
}

Result<std::optional<MonitorInfo>> Win32Window::currentMonitor() const {
  if (hwnd() == nullptr) return gone();
  return monitorOfWindow(hwnd());
}

Result<std::optional<MonitorInfo>> Win32Window::primaryMonitor() const {
  if (hwnd() == nullptr) return gone();
  // The qualifier picks the free function; the bare name would find this member instead.
  return win32::primaryMonitor();
}

Result<std::vector<MonitorInfo>> Win32Window::availableMonitors() const {
  if (hwnd() == nullptr) return gone();
  return allMonitors();
}

Result<Theme> Win32Window::theme() const {
  if (hwnd() == nullptr) return gone();
  return state_->theme;
}

}  // namespace qovin::win32
