#pragma once

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "window/native_window.h"
#include "window/platform.h"

namespace qovin::fake {

// Window state a test can set; queries answer from it.
struct WindowState {
  double scaleFactor = 1.0;
  PhysicalPosition innerPosition{10, 40};
  PhysicalPosition outerPosition{2, 10};
  PhysicalSize innerSize{1440, 900};
  PhysicalSize outerSize{1456, 939};
  bool fullscreen = false;
  bool minimized = false;
  bool maximized = false;
  bool focused = true;
  bool decorated = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  std::string title;
  std::vector<MonitorInfo> monitors{MonitorInfo{"Fake-1", {1920, 1080}, {0, 0}, 1.0}};
  std::optional<std::size_t> currentMonitor = 0;  // index into monitors
  Theme theme = Theme::Light;
  std::string currentUrl;
  // The document the view has committed: the engine's number for it, and
  // its address when that differs from currentUrl (a navigation under way
  // whose document has not committed yet).
  std::uint64_t document = 1;
  std::optional<std::string> committedUrl;
  // When set, every query fails with this text, as a window in the middle
  // of being destroyed would.
  std::optional<std::string> failure;
  // When set, running a script in the page fails with this text.
  std::optional<std::string> scriptFailure;
};

// An in-memory window that records every script that runs in its page. As
// in the engine, a script runs in the newest document (`currentUrl`, which
// may be ahead of what the host has heard committed) and only where its
// origin test lets it.
class FakeWindow : public NativeWindow {
 public:
  // Made on the main thread, as the backends make their windows.
  FakeWindow(std::string label, WindowState state)
      : label_(std::move(label)), state_(std::move(state)), mainThread_(std::this_thread::get_id()) {}

  const std::string& label() const override { return label_; }
  WindowState& state() { return state_; }
  // What ran in the page (each script's body), in order.
  const std::vector<std::string>& scripts() const { return scripts_; }
  // Every script handed to the engine, whether it ran or not.
  const std::vector<std::string>& handedScripts() const { return handed_; }
  void clearScripts() {
    scripts_.clear();
    handed_.clear();
  }
  // The view commits a new document at `url` (a reload when it is the same
  // address), as the engine does before that document's scripts run.
  void commitDocument(const std::string& url) {
    state_.currentUrl = url;
    state_.committedUrl.reset();
    ++state_.document;
  }
  void commitDocument() { commitDocument(state_.currentUrl); }
  bool destroyed() const { return destroyed_; }

  Result<double> scaleFactor() const override { return answer(state_.scaleFactor); }
  Result<PhysicalPosition> innerPosition() const override { return answer(state_.innerPosition); }
  Result<PhysicalPosition> outerPosition() const override { return answer(state_.outerPosition); }
  Result<PhysicalSize> innerSize() const override { return answer(state_.innerSize); }
  Result<PhysicalSize> outerSize() const override { return answer(state_.outerSize); }
  Result<bool> isFullscreen() const override { return answer(state_.fullscreen); }
  Result<bool> isMinimized() const override { return answer(state_.minimized); }
  Result<bool> isMaximized() const override { return answer(state_.maximized); }
  Result<bool> isFocused() const override { return answer(state_.focused); }
  Result<bool> isDecorated() const override { return answer(state_.decorated); }
  Result<bool> isResizable() const override { return answer(state_.resizable); }
  Result<bool> isMaximizable() const override { return answer(state_.maximizable); }
  Result<bool> isMinimizable() const override { return answer(state_.minimizable); }
  Result<bool> isClosable() const override { return answer(state_.closable); }
  Result<bool> isVisible() const override { return answer(state_.visible); }
  Result<std::string> title() const override { return answer(state_.title); }
  Result<std::optional<MonitorInfo>> currentMonitor() const override;
  Result<std::optional<MonitorInfo>> primaryMonitor() const override;
  Result<std::vector<MonitorInfo>> availableMonitors() const override { return answer(state_.monitors); }
  Result<Theme> theme() const override { return answer(state_.theme); }
  Result<std::string> currentUrl() const override;
  ShownDocument shownDocument() const override {
    return {state_.document, state_.committedUrl.value_or(state_.currentUrl)};
  }
  Status evaluateScript(const PageScript& script) override;
  void destroy() override { destroyed_ = true; }

 private:
  template <typename T>
  Result<T> answer(const T& value) const {
    if (state_.failure) return Error(*state_.failure);
    return value;
  }

  Status usable() const;

  std::string label_;
  WindowState state_;
  std::thread::id mainThread_;
  std::vector<std::string> scripts_;
  std::vector<std::string> handed_;
  bool destroyed_ = false;
};

}  // namespace qovin::fake
