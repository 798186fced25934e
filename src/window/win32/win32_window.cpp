/*
 * Builds the native window from a WindowEntry and passes page queries on to the web view it hosts.
 * Win32Window::create makes a shared WindowState, build creates the hidden window and applies the
 * entry to it step by step, and the listener is set only after that, so messages sent during
 * building are reported to nobody. The window procedure works on the same WindowState, which holds
 * itself alive from WM_NCCREATE to WM_NCDESTROY and can thus outlive the Win32Window. The web view
 * arrives later through setContent.
 */
#include "window/win32/win32_window.h"

#include <dwmapi.h>

#include "window/win32/dpi.h"
#include "window/win32/taskbar.h"
#include "window/win32/theme.h"
#include "window/win32/wide_text.h"
#include "window/win32/window_icon.h"
#include "window/win32/window_rules.h"

namespace qovin::win32 {

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);  // window_proc.cpp

namespace {

using RegisterTouchWindowFn = BOOL(WINAPI*)(HWND, ULONG);
using SetWindowDisplayAffinityFn = BOOL(WINAPI*)(HWND, DWORD);

// Looks the function up at run time, so the program still starts where user32.dll does not export
// it. The result is null then, and callers must test it.
template <typename Fn>
Fn user32Function(const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

Error lastError(const std::string& what) {
  // Read before systemErrorText runs, because API calls made there could replace the thread's last
  // error.
  const DWORD code = GetLastError();
  return Error(what + ": " + systemErrorText(code) + " (os error " + std::to_string(code) + ")");
}

void registerForTouch(HWND hwnd) {
  // Windows 7 and later; palm contacts are wanted too.
  if ((GetSystemMetrics(SM_DIGITIZER) & NID_READY) == 0) return;
  if (auto registerTouch = user32Function<RegisterTouchWindowFn>("RegisterTouchWindow")) {
    (void)registerTouch(hwnd, TWF_WANTPALM);
  }
}

void makeBackgroundTransparent(HWND hwnd) {
  // Blur-behind with an empty region: the background is see-through and
  // nothing is blurred.
  HRGN region = CreateRectRgn(0, 0, -1, -1);
  DWM_BLURBEHIND blur{};
  blur.dwFlags = DWM_BB_ENABLE | DWM_BB_BLURREGION;
  blur.fEnable = TRUE;
  blur.hRgnBlur = region;
  (void)DwmEnableBlurBehindWindow(hwnd, &blur);
  // The blur call does not take the region over, so without this each transparent window would
  // leak a GDI handle.
  if (region != nullptr) DeleteObject(region);
}

void applyContentProtection(HWND hwnd, bool protect) {
  if (auto setAffinity = user32Function<SetWindowDisplayAffinityFn>("SetWindowDisplayAffinity")) {
    (void)setAffinity(hwnd, protect ? WDA_MONITOR : WDA_NONE);
  }
}

void applyClosable(HWND hwnd, bool closable) {
  // FALSE returns this window's own copy of the system menu for editing, while TRUE would reset
  // it. Greying SC_CLOSE there also disables the title bar's close button.
  HMENU menu = GetSystemMenu(hwnd, FALSE);
  if (menu == nullptr) return;
  EnableMenuItem(menu, SC_CLOSE, MF_BYCOMMAND | (closable ? MF_ENABLED : (MF_DISABLED | MF_GRAYED)));
}

// SetWindowPos takes the outer size, so the client size is grown by the frame first. With a frame
// of 8 at the sides and bottom and 31 on top, a client of 800 x 600 becomes the rectangle -8, -31,
// 808, 608, which is 816 x 639 outside. The styles are read from the window, so they must be final
// by now.
void setClientSize(const WindowState& state) {
  const PhysicalSize client = physicalClientSize(state.entry, state.scaleFactor);
  RECT rect{0, 0, static_cast<LONG>(client.width), static_cast<LONG>(client.height)};
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(state.hwnd, GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(state.hwnd, GWL_EXSTYLE));
  adjustWindowRectForDpi(rect, style, exStyle, dpiForWindow(state.hwnd));
  SetWindowPos(state.hwnd, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void enterFullscreen(HWND hwnd) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &info)) return;
  // The whole monitor, not its work area, so the taskbar is covered too. Left and top can be
  // negative on a monitor beside the primary one.
  const RECT& r = info.rcMonitor;
  SetWindowPos(hwnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_FRAMECHANGED | SWP_NOACTIVATE);
  SetForegroundWindow(hwnd);
}

}  // namespace

void WindowState::report(WindowEvent& event) {
  // Covers both ends of the window's life: before create has finished and after ~Win32Window,
  // events are dropped.
  if (listener == nullptr) return;
  try {
    listener->onWindowEvent(label, event);
  } catch (...) {
    // An exception must never unwind through a window procedure.
  }
}

Status registerWindowClass() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  // Only these three styles: no class icon, cursor or background brush
  // (the web view paints the whole client area).
  windowClass.style = CS_HREDRAW | CS_VREDRAW | CS_OWNDC;
  windowClass.lpfnWndProc = windowProcedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kWindowClassName;
  if (RegisterClassExW(&windowClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return lastError("failed to register the window class");
  }
  return {};
}

void centreWindow(HWND window) {
  MONITORINFO info{};
  info.cbSize = sizeof(info);
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) return;
  RECT client{};
  GetClientRect(window, &client);
  // A client rectangle starts at 0,0, so its right and bottom are the width and height.
  const PhysicalPosition position = centredPosition(
      info.rcMonitor, {static_cast<std::uint32_t>(client.right), static_cast<std::uint32_t>(client.bottom)});
  SetWindowPos(window, nullptr, position.x, position.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

Result<std::unique_ptr<Win32Window>> Win32Window::create(const WindowEntry& entry,
                                                         const std::optional<RgbaImage>& icon,
                                                         WindowListener& listener) {
  // Must be owned by a shared_ptr before the window exists: WM_NCCREATE calls shared_from_this,
  // which throws otherwise.
  auto state = std::make_shared<WindowState>();
  state->label = entry.label;
  state->entry = entry;
  std::unique_ptr<Win32Window> window(new Win32Window(state));
  Status built = window->build(icon);
  if (!built.ok()) return built.error();  // the destructor destroys a half-built window
  // Events flow to the core only once the window is complete.
  state->listener = &listener;
  return window;
}

Status Win32Window::build(const std::optional<RgbaImage>& icon) {
  WindowState& state = *state_;
  const WindowEntry& entry = state.entry;
  Status registered = registerWindowClass();
  if (!registered.ok()) return registered;
  const WindowStyles styles = stylesFor(entry);
  const std::wstring title = toWide(entry.title);
  // Created hidden at the system's default position; WM_NCCREATE links the
  // window to its state.
  HWND hwnd = CreateWindowExW(styles.exStyle, kWindowClassName, title.c_str(), styles.style, CW_USEDEFAULT,
                              CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr,
                              GetModuleHandleW(nullptr), &state);
  if (hwnd == nullptr) return lastError("failed to create the window");
  // CreateWindowEx gives every overlapped window a caption; the styles are
  // applied again so a fullscreen or undecorated window really has none.
  SetWindowLongPtrW(hwnd, GWL_STYLE, static_cast<LONG_PTR>(styles.style));
  SetWindowLongPtrW(hwnd, GWL_EXSTYLE, static_cast<LONG_PTR>(styles.exStyle));
  // Windows caches the frame, so the styles set above take effect only with SWP_FRAMECHANGED.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  registerForTouch(hwnd);
  // Still 1.0 until here; the size and position steps below depend on it. 144 DPI gives 1.5.
  state.scaleFactor = scaleFactorForDpi(dpiForWindow(hwnd));
  if (entry.transparent) makeBackgroundTransparent(hwnd);
  state.theme = entry.theme ? *entry.theme : systemTheme();
  applyTheme(hwnd, state.theme);
  Status taskbar = applyTaskbarButton(hwnd, entry.skipTaskbar ? TaskbarButton::Hide : TaskbarButton::Show);
  if (!taskbar.ok()) return taskbar;

  if (icon) {
    auto created = createIconFromRgba(*icon);
    if (!created.ok()) return created.error();
    // WM_SETICON does not pass ownership, so the state keeps the handle until WM_NCDESTROY
    // destroys it.
    state.smallIcon = created.value();
    // A failure to hand over the icon leaves the window usable; ignored.
    SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(state.smallIcon));
    SendMessageW(hwnd, WM_SETICON, ICON_BIG, 0);
  }

  if (entry.fullscreen) {
    // Set before the move, since the window procedure runs inside SetWindowPos and its DPI
    // handling reads this flag.
    state.fullscreen = true;
    enterFullscreen(hwnd);
  } else {
    setClientSize(state);
  }
  applyContentProtection(hwnd, entry.contentProtected);
  if (entry.visible) {
    // Fullscreen overrides maximized: with both set and focused false, the result is
    // SW_SHOWNOACTIVATE. The client size was set before this, so a maximized window has it to
    // return to when restored.
    const int show = entry.maximized && !entry.fullscreen ? SW_SHOWMAXIMIZED
                     : entry.focused                      ? SW_SHOW
                                                          : SW_SHOWNOACTIVATE;
    ShowWindow(hwnd, show);
    if (entry.focused) {
      SetForegroundWindow(hwnd);
      SetFocus(hwnd);
    }
  }
  applyClosable(hwnd, entry.closable);
  if (auto position = pairOf(entry.x, entry.y)) {
    SetWindowPos(hwnd, nullptr, toPhysical(position->first, state.scaleFactor),
                 toPhysical(position->second, state.scaleFactor), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  if (entry.fileDrop) {
    // The state owns the drop target, so a strong pointer in its callback would form a cycle
    // lasting until onDestroy resets the target.
    std::weak_ptr<WindowState> weak = state_;
    state.dropTarget = FileDropTarget::create([weak](WindowEvent& event) {
      if (auto alive = weak.lock()) alive->report(event);
    }, hwnd);
    // Needs OLE initialised on this thread, as Win32Platform::create requires. onDestroy revokes
    // the registration.
    const HRESULT hr = RegisterDragDrop(hwnd, state.dropTarget.get());
    if (FAILED(hr)) {
      return Error("failed to register the window as a drop target: " +
                   systemErrorText(static_cast<unsigned long>(hr)));
    }
  }
  // Comes last so that it measures the final client area and overrides any x and y from the entry.
  if (entry.center) centreWindow(hwnd);
  return {};
}

Win32Window::~Win32Window() {
  // The core let go of the window (or creation failed): no more events.
  state_->listener = nullptr;
  // The core may delete this object while handling "destroyed", inside WM_DESTROY; the flag
  // prevents a second DestroyWindow there.
  if (state_->hwnd != nullptr && !state_->destroying) DestroyWindow(state_->hwnd);
}

void Win32Window::destroy() {
  // Destroying reports "destroyed", after which the core may delete this
  // object: only the local reference is used from here on.
  std::shared_ptr<WindowState> state = state_;
  if (state->hwnd != nullptr && !state->destroying) DestroyWindow(state->hwnd);
}

Result<std::string> Win32Window::currentUrl() const {
  // There is no content until setContent, nor after onDestroy has closed it.
  if (!state_->content) return Error("the window has no web view");
  return state_->content->currentUrl();
}

ShownDocument Win32Window::shownDocument() const {
  // This return type carries no error, so a missing web view yields an empty document.
  if (!state_->content) return {};
  return state_->content->shownDocument();
}

Status Win32Window::evaluateScript(const PageScript& script) {
  if (!state_->content) return Error("the window has no web view");
  return state_->content->evaluateScript(script.text());
}

}  // namespace qovin::win32
