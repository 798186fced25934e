#pragma once

#include <optional>
#include <string>
#include <vector>

#include "config/app_config.h"
#include "base/result.h"
#include "window/page_script.h"
#include "window/window_types.h"

namespace qovin {

// One native window with its web view, as a backend implements it. Every
// method runs on the main thread only; code on other threads reaches a window
// through the core's window table, by label.
class NativeWindow {
 public:
  NativeWindow() = default;
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;
  virtual ~NativeWindow() = default;

  [[nodiscard]] virtual const std::string& label() const = 0;

  // Window state queries, answered from the window system. An error text
  // means the window cannot answer (for example while it is being destroyed).
  virtual Result<double> scaleFactor() const = 0;
  virtual Result<PhysicalPosition> innerPosition() const = 0;
  virtual Result<PhysicalPosition> outerPosition() const = 0;
  virtual Result<PhysicalSize> innerSize() const = 0;
  virtual Result<PhysicalSize> outerSize() const = 0;
  virtual Result<bool> isFullscreen() const = 0;
  virtual Result<bool> isMinimized() const = 0;
  virtual Result<bool> isMaximized() const = 0;
  virtual Result<bool> isFocused() const = 0;
  virtual Result<bool> isDecorated() const = 0;
  virtual Result<bool> isResizable() const = 0;
  virtual Result<bool> isMaximizable() const = 0;
  virtual Result<bool> isMinimizable() const = 0;
  virtual Result<bool> isClosable() const = 0;
  virtual Result<bool> isVisible() const = 0;
  virtual Result<std::string> title() const = 0;
  virtual Result<std::optional<MonitorInfo>> currentMonitor() const = 0;
  virtual Result<std::optional<MonitorInfo>> primaryMonitor() const = 0;
  virtual Result<std::vector<MonitorInfo>> availableMonitors() const = 0;
  virtual Result<Theme> theme() const = 0;

  // The web view's current address, read now. While a navigation is under
  // way it may already name the next document.
  virtual Result<std::string> currentUrl() const = 0;
  // The document the web view has committed and shows.
  [[nodiscard]] virtual ShownDocument shownDocument() const = 0;

  // Runs `script` in the current document (where its origin test lets it);
  // its result is ignored. An error means the web view is gone.
  virtual Status evaluateScript(const PageScript& script) = 0;

  // Destroys the window and its web view without a close request.
  virtual void destroy() = 0;
};

}  // namespace qovin
