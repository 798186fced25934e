#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "window/native_window.h"
#include "window/platform.h"

namespace qovin {

// Runs scripts in a window's page by label, from any thread. Off the main
// thread the request is posted and runs there in posting order. A window that
// is gone by then makes the request a no-op.
class ScriptRunner {
 public:
  virtual ~ScriptRunner() = default;
  virtual void runScript(const std::string& label, PageScript script) = 0;
  // Runs `work` with the window on the main thread, the same way.
  virtual void withWindow(const std::string& label, std::function<void(NativeWindow&)> work) = 0;
};

// The live windows keyed by label. Owned through a shared_ptr so that work
// posted from other threads can hold it weakly and never dangle.
class WindowTable : public ScriptRunner, public std::enable_shared_from_this<WindowTable> {
 public:
  explicit WindowTable(Platform& platform) : platform_(platform) {}

  // Main thread only.
  Status insert(std::unique_ptr<NativeWindow> window);
  // Removes and returns the window; null when the label was not present.
  std::unique_ptr<NativeWindow> remove(const std::string& label);
  [[nodiscard]] NativeWindow* find(const std::string& label) const;
  [[nodiscard]] bool contains(const std::string& label) const { return find(label) != nullptr; }
  [[nodiscard]] bool empty() const { return windows_.empty(); }
  [[nodiscard]] std::vector<std::string> labels() const;

  // Any thread.
  void runScript(const std::string& label, PageScript script) override;
  void withWindow(const std::string& label, std::function<void(NativeWindow&)> work) override;

  // Runs `work` on the main thread and waits for its result. From the main
  // thread it runs at once. Fails instead of waiting forever when the loop
  // has stopped (the platform drops the posted task).
  template <typename T>
  Result<T> onMainThread(std::function<Result<T>(WindowTable&)> work);

  Platform& platform() noexcept { return platform_; }

 private:
  Platform& platform_;
  std::map<std::string, std::unique_ptr<NativeWindow>> windows_;
};

}  // namespace qovin

#include "window/window_table_inl.h"
