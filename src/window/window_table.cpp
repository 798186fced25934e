/*
 * Owns the windows by label and brings work to them on the main thread. Scripts take the same path
 * as other work, through withWindow. The label is looked up when the work runs, not when it is
 * requested, so a window inserted in between is still found.
 */
#include "window/window_table.h"

namespace qovin {

Status WindowTable::insert(std::unique_ptr<NativeWindow> window) {
  const std::string label = window->label();
  // A duplicate label leaves the existing window in place, and the rejected one is destroyed with
  // the parameter.
  if (windows_.count(label) != 0) return Error("a window with label `" + label + "` already exists");
  windows_.emplace(label, std::move(window));
  return {};
}

std::unique_ptr<NativeWindow> WindowTable::remove(const std::string& label) {
  auto found = windows_.find(label);
  if (found == windows_.end()) return nullptr;
  // Ownership moves out before the erase, which would otherwise destroy the window.
  auto window = std::move(found->second);
  windows_.erase(found);
  return window;
}

// The pointer is borrowed and is good only until the window is removed.
NativeWindow* WindowTable::find(const std::string& label) const {
  auto found = windows_.find(label);
  return found == windows_.end() ? nullptr : found->second.get();
}

std::vector<std::string> WindowTable::labels() const {
  std::vector<std::string> result;
  result.reserve(windows_.size());
  for (const auto& [label, window] : windows_) result.push_back(label);
  return result;
}

void WindowTable::runScript(const std::string& label, PageScript script) {
  // A failure to run a script in a page is ignored by design: the page
  // is gone or navigating, and nothing is retried.
  withWindow(label, [script = std::move(script)](NativeWindow& window) { (void)window.evaluateScript(script); });
}

void WindowTable::withWindow(const std::string& label, std::function<void(NativeWindow&)> work) {
  if (platform_.isMainThread()) {
    if (NativeWindow* window = find(label)) work(*window);
    return;
  }
  std::weak_ptr<WindowTable> weak = weak_from_this();
  // The label is captured by value because the caller's string may be gone when the task runs.
  platform_.postToMainThread([weak, label, work = std::move(work)] {
    if (auto table = weak.lock()) {
      if (NativeWindow* window = table->find(label)) work(*window);
    }
  });
}

}  // namespace qovin
