#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <windows.h>

#include "config/app_config.h"
#include "window/hung_page.h"
#include "window/native_window.h"
#include "window/platform.h"
#include "window/win32/file_drop_target.h"

namespace qovin::win32 {

// What lives inside a window's client area: the web view host. The window
// owns it and closes it first when it is destroyed.
class WindowContent {
 public:
  virtual ~WindowContent() = default;
  [[nodiscard]] virtual Result<std::string> currentUrl() const = 0;
  [[nodiscard]] virtual ShownDocument shownDocument() const = 0;
  virtual Status evaluateScript(const std::string& script) = 0;
  // Destroys the web view; called while the window still exists.
  virtual void close() = 0;
  // Whether the engine has said the page stopped answering, with no sign of
  // life since.
  [[nodiscard]] virtual bool pageUnresponsive() const { return false; }
  // Asks the page for a sign of life (a trivial script); `answered` runs on
  // the window's thread once the page has run it. False when it could not
  // be asked.
  virtual bool probePage(std::function<void()> /*answered*/) { return false; }
};

// Posted to a window to destroy it once the current engine callback returned
// (the page closed its own window: no close request).
inline constexpr UINT kMsgDestroyWithoutRequest = WM_APP + 1;
// The window's timer that ends the wait for a page holding the close.
inline constexpr UINT_PTR kHungPageTimer = 0x51D3;

// State shared by the window procedure and the NativeWindow object. The
// window procedure keeps it alive until WM_NCDESTROY, so the core may drop
// its NativeWindow from inside a window event without anything dangling.
struct WindowState : std::enable_shared_from_this<WindowState> {
  std::string label;
  WindowEntry entry;
  HWND hwnd = nullptr;
  WindowListener* listener = nullptr;  // null while creating and after the core let go
  double scaleFactor = 1.0;
  Theme theme = Theme::Light;
  bool fullscreen = false;
  bool destroying = false;  // from WM_DESTROY on: never destroy again
  // While the engine starts, the core does not know the window yet: its
  // "destroyed" is held back for the platform to report once creation has
  // returned (see Win32Platform::createWindow).
  bool holdDestroyedReport = false;
  bool destroyedReportHeld = false;
  // A close the page held, waiting for the page to show it is alive; after
  // `hungPageCloseWait` without an answer the window closes all the same.
  bool closeProbePending = false;
  std::uint64_t closeProbes = 0;
  std::chrono::milliseconds hungPageCloseWait = kHungPageCloseWait;
  HICON smallIcon = nullptr;
  webview2::ComPtr<FileDropTarget> dropTarget;
  std::unique_ptr<WindowContent> content;
  std::shared_ptr<WindowState> selfWhileAlive;

  // Hands an event to the core. Nothing thrown crosses back into Windows.
  void report(WindowEvent& event);
  void report(WindowEvent&& event) { report(event); }
};

// The main window of Part "main window": created exactly in the documented
// order, reporting its events and answering the window queries.
class Win32Window final : public NativeWindow {
 public:
  static Result<std::unique_ptr<Win32Window>> create(const WindowEntry& entry, const std::optional<RgbaImage>& icon,
                                                     WindowListener& listener);
  ~Win32Window() override;

  [[nodiscard]] const std::string& label() const override { return state_->label; }
  [[nodiscard]] HWND hwnd() const { return state_->hwnd; }
  [[nodiscard]] const std::shared_ptr<WindowState>& state() const { return state_; }
  void setContent(std::unique_ptr<WindowContent> content) { state_->content = std::move(content); }

  Result<double> scaleFactor() const override;
  Result<PhysicalPosition> innerPosition() const override;
  Result<PhysicalPosition> outerPosition() const override;
  Result<PhysicalSize> innerSize() const override;
  Result<PhysicalSize> outerSize() const override;
  Result<bool> isFullscreen() const override;
  Result<bool> isMinimized() const override;
  Result<bool> isMaximized() const override;
  Result<bool> isFocused() const override;
  Result<bool> isDecorated() const override;
  Result<bool> isResizable() const override;
  Result<bool> isMaximizable() const override;
  Result<bool> isMinimizable() const override;
  Result<bool> isClosable() const override;
  Result<bool> isVisible() const override;
  Result<std::string> title() const override;
  Result<std::optional<MonitorInfo>> currentMonitor() const override;
  Result<std::optional<MonitorInfo>> primaryMonitor() const override;
  Result<std::vector<MonitorInfo>> availableMonitors() const override;
  Result<Theme> theme() const override;
  Result<std::string> currentUrl() const override;
  ShownDocument shownDocument() const override;
  Status evaluateScript(const PageScript& script) override;
  void destroy() override;

 private:
  explicit Win32Window(std::shared_ptr<WindowState> state) : state_(std::move(state)) {}
  Status build(const std::optional<RgbaImage>& icon);

  std::shared_ptr<WindowState> state_;
};

// The window class every window uses; registering it again is harmless.
inline constexpr const wchar_t* kWindowClassName = L"Window Class";
Status registerWindowClass();

// Moves the window so that its client area is centred on its monitor.
void centreWindow(HWND window);

}  // namespace qovin::win32
