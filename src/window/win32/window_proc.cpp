// The window procedure of the main window: turns window messages into the
// core's window events, runs the close flow and tears the window down in the
// written order (web view, drop target, then "destroyed" to the core).
#include <ole2.h>

#include <optional>

#include "window/win32/dpi.h"
#include "window/win32/theme.h"
#include "window/win32/win32_window.h"
#include "window/win32/window_rules.h"

namespace qovin::win32 {
namespace {

WindowState* stateOf(HWND hwnd) { return reinterpret_cast<WindowState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

PhysicalPosition outerTopLeft(HWND hwnd) {
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  return {rect.left, rect.top};
}

void destroyNow(WindowState& state) {
  if (state.hwnd != nullptr && !state.destroying) DestroyWindow(state.hwnd);
}

// The page may hold the close (it asked to hear of it), but only a page that
// is alive: one the engine reports unresponsive loses that right at once,
// and one that has not run a trivial script within hungPageCloseWait loses
// it then. Otherwise an endless script would leave the close button, Alt+F4
// and the system menu without effect for good.
void onClose(WindowState& state) {
  KeepOpenSignal signal;
  state.report(window_event::CloseRequested{&signal});
  // Read at once: a listener that keeps the window must answer while called.
  if (!signal.requested()) {
    destroyNow(state);
    return;
  }
  if (state.hwnd == nullptr || state.destroying || !state.content) return;
  if (state.content->pageUnresponsive()) {
    destroyNow(state);
    return;
  }
  // A second request while the first waits leaves its wait as it is.
  if (state.closeProbePending) return;
  state.closeProbePending = true;
  const std::uint64_t probe = ++state.closeProbes;
  SetTimer(state.hwnd, kHungPageTimer, static_cast<UINT>(state.hungPageCloseWait.count()), nullptr);
  std::weak_ptr<WindowState> weak = state.weak_from_this();
  // A probe that cannot be sent is one that gets no answer: the wait decides.
  (void)state.content->probePage([weak, probe] {
    auto alive = weak.lock();
    if (!alive || alive->closeProbes != probe || !alive->closeProbePending) return;
    alive->closeProbePending = false;
    if (alive->hwnd != nullptr) KillTimer(alive->hwnd, kHungPageTimer);
  });
}

void onHungPageTimer(WindowState& state) {
  KillTimer(state.hwnd, kHungPageTimer);
  if (!state.closeProbePending) return;
  state.closeProbePending = false;
  destroyNow(state);
}

void onDestroy(WindowState& state) {
  state.destroying = true;
  state.closeProbePending = false;
  KillTimer(state.hwnd, kHungPageTimer);
  // Teardown order: the web view first, while its parent still exists...
  if (state.content) {
    state.content->close();
    state.content.reset();
  }
  if (state.dropTarget) {
    RevokeDragDrop(state.hwnd);
    state.dropTarget->detach();
    state.dropTarget.reset();
  }
  // ...then the core, which may drop its NativeWindow right here.
  if (state.holdDestroyedReport) {
    state.destroyedReportHeld = true;
  } else {
    state.report(window_event::Destroyed{});
  }
}

DWORD styleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)); }
DWORD exStyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)); }

// The frame's thickness on each side at `dpi`, as a rectangle around 0,0.
RECT frameAt(HWND hwnd, UINT dpi) {
  RECT frame{0, 0, 0, 0};
  adjustWindowRectForDpi(frame, styleOf(hwnd), exStyleOf(hwnd), dpi);
  return frame;
}

// The client size of a normal (restored) window: a minimized window has no
// client area, so its restored placement stands in for it.
PhysicalSize restoredClientSize(const WindowState& state) {
  if (!IsIconic(state.hwnd)) {
    RECT client{};
    GetClientRect(state.hwnd, &client);
    return {static_cast<std::uint32_t>(client.right), static_cast<std::uint32_t>(client.bottom)};
  }
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  GetWindowPlacement(state.hwnd, &placement);
  const RECT frame = frameAt(state.hwnd, static_cast<UINT>(toPhysical(USER_DEFAULT_SCREEN_DPI, state.scaleFactor)));
  const RECT& outer = placement.rcNormalPosition;
  const LONG width = (outer.right - outer.left) - (frame.right - frame.left);
  const LONG height = (outer.bottom - outer.top) - (frame.bottom - frame.top);
  return {static_cast<std::uint32_t>(width > 0 ? width : 0), static_cast<std::uint32_t>(height > 0 ? height : 0)};
}

// The restored client size scaled from the window's DPI to `dpi`, which
// keeps its logical size.
PhysicalSize clientSizeAt(const WindowState& state, UINT dpi) {
  const PhysicalSize client = restoredClientSize(state);
  const double ratio = scaleFactorForDpi(dpi) / state.scaleFactor;
  return {static_cast<std::uint32_t>(toPhysical(client.width, ratio)),
          static_cast<std::uint32_t>(toPhysical(client.height, ratio))};
}

// Windows 10 1703 and later ask first which outer size a normal window
// wants at the new DPI; the suggested rectangle of WM_DPICHANGED then has
// it. A maximized or minimized window takes the system's own size.
bool onGetDpiScaledSize(const WindowState& state, WPARAM wParam, LPARAM lParam) {
  if (IsZoomed(state.hwnd) || IsIconic(state.hwnd) || state.fullscreen) return false;
  const UINT dpi = static_cast<UINT>(wParam);
  const PhysicalSize client = clientSizeAt(state, dpi);
  RECT outer{0, 0, static_cast<LONG>(client.width), static_cast<LONG>(client.height)};
  adjustWindowRectForDpi(outer, styleOf(state.hwnd), exStyleOf(state.hwnd), dpi);
  auto* size = reinterpret_cast<SIZE*>(lParam);
  size->cx = outer.right - outer.left;
  size->cy = outer.bottom - outer.top;
  return true;
}

void onDpiChanged(WindowState& state, WPARAM wParam, LPARAM lParam) {
  const UINT dpi = LOWORD(wParam);
  const RECT suggested = *reinterpret_cast<const RECT*>(lParam);
  PhysicalSize size = clientSizeAt(state, dpi);
  if (IsZoomed(state.hwnd) && !IsIconic(state.hwnd)) {
    // Maximized: the client area is what the suggested rectangle (the
    // monitor's) leaves inside the frame.
    const RECT frame = frameAt(state.hwnd, dpi);
    size = {static_cast<std::uint32_t>((suggested.right - suggested.left) - (frame.right - frame.left)),
            static_cast<std::uint32_t>((suggested.bottom - suggested.top) - (frame.bottom - frame.top))};
  }
  state.scaleFactor = scaleFactorForDpi(dpi);
  state.report(window_event::ScaleFactorChanged{state.scaleFactor, size});
  if (IsIconic(state.hwnd)) {
    // A minimized window stays minimized; the size it gets back on restore
    // keeps its logical client size at the new DPI.
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!GetWindowPlacement(state.hwnd, &placement)) return;
    RECT outer{0, 0, static_cast<LONG>(size.width), static_cast<LONG>(size.height)};
    adjustWindowRectForDpi(outer, styleOf(state.hwnd), exStyleOf(state.hwnd), dpi);
    RECT& normal = placement.rcNormalPosition;
    normal.right = normal.left + (outer.right - outer.left);
    normal.bottom = normal.top + (outer.bottom - outer.top);
    placement.showCmd = SW_SHOWMINNOACTIVE;
    SetWindowPlacement(state.hwnd, &placement);
    return;
  }
  // Any other takes the suggestion as Windows documents it (a maximized one
  // stays maximized and fills its monitor); taking the size produces
  // WM_SIZE, which reports "resized".
  SetWindowPos(state.hwnd, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// The outer size whose client area is the logical pair at the window's DPI.
std::optional<POINT> outerSizeFor(const WindowState& state, const std::optional<LogicalPair>& pair) {
  if (!pair) return std::nullopt;
  RECT rect{0, 0, toPhysical(pair->first, state.scaleFactor), toPhysical(pair->second, state.scaleFactor)};
  adjustWindowRectForDpi(rect, static_cast<DWORD>(GetWindowLongPtrW(state.hwnd, GWL_STYLE)),
                         static_cast<DWORD>(GetWindowLongPtrW(state.hwnd, GWL_EXSTYLE)), dpiForWindow(state.hwnd));
  return POINT{rect.right - rect.left, rect.bottom - rect.top};
}

// The minimum and maximum pairs also bound what the user can resize to.
void onMinMaxInfo(const WindowState& state, MINMAXINFO& info) {
  if (auto minimum = outerSizeFor(state, pairOf(state.entry.minWidth, state.entry.minHeight))) {
    info.ptMinTrackSize = *minimum;
  }
  if (auto maximum = outerSizeFor(state, pairOf(state.entry.maxWidth, state.entry.maxHeight))) {
    info.ptMaxTrackSize = *maximum;
  }
}

void onThemeSetting(WindowState& state) {
  if (state.entry.theme) return;  // a forced theme never follows the system
  const Theme now = systemTheme();
  if (now == state.theme) return;
  state.theme = now;
  applyTheme(state.hwnd, now);
  state.report(window_event::ThemeChanged{now});
}

}  // namespace

LRESULT CALLBACK windowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* state = static_cast<WindowState*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    state->hwnd = hwnd;
    state->selfWhileAlive = state->shared_from_this();
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    return DefWindowProcW(hwnd, message, wParam, lParam);
  }
  WindowState* raw = stateOf(hwnd);
  if (raw == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  // Holds the state for this message even if the core drops the window.
  const std::shared_ptr<WindowState> state = raw->shared_from_this();

  switch (message) {
    case WM_SIZE:
      state->report(window_event::Resized{{LOWORD(lParam), HIWORD(lParam)}});
      return 0;
    case WM_MOVE:
      state->report(window_event::Moved{outerTopLeft(hwnd)});
      return 0;
    case WM_ACTIVATE:
      state->report(window_event::Focused{LOWORD(wParam) != WA_INACTIVE});
      break;
    case WM_CLOSE:
      onClose(*state);
      return 0;
    case kMsgDestroyWithoutRequest:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      onDestroy(*state);
      return 0;
    case WM_NCDESTROY: {
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      if (state->smallIcon != nullptr) DestroyIcon(state->smallIcon);
      state->smallIcon = nullptr;
      state->hwnd = nullptr;
      state->selfWhileAlive.reset();
      break;
    }
    case WM_TIMER:
      if (wParam == kHungPageTimer) {
        onHungPageTimer(*state);
        return 0;
      }
      if (wParam != kDropCrossingTimer) break;
      if (state->dropTarget) state->dropTarget->crossingTimedOut();
      return 0;
    case WM_GETDPISCALEDSIZE:
      return onGetDpiScaledSize(*state, wParam, lParam) ? TRUE : FALSE;
    case WM_DPICHANGED:
      onDpiChanged(*state, wParam, lParam);
      return 0;
    case WM_GETMINMAXINFO:
      DefWindowProcW(hwnd, message, wParam, lParam);
      onMinMaxInfo(*state, *reinterpret_cast<MINMAXINFO*>(lParam));
      return 0;
    default:
      if (isThemeSettingChange(message, lParam)) onThemeSetting(*state);
      break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace qovin::win32
