#include "fake/fake_window.h"

namespace qovin::fake {

Result<std::optional<MonitorInfo>> FakeWindow::currentMonitor() const {
  if (state_.failure) return Error(*state_.failure);
  if (!state_.currentMonitor || *state_.currentMonitor >= state_.monitors.size()) {
    return std::optional<MonitorInfo>();
  }
  return std::optional<MonitorInfo>(state_.monitors[*state_.currentMonitor]);
}

Result<std::optional<MonitorInfo>> FakeWindow::primaryMonitor() const {
  if (state_.failure) return Error(*state_.failure);
  if (state_.monitors.empty()) return std::optional<MonitorInfo>();
  return std::optional<MonitorInfo>(state_.monitors.front());
}

Status FakeWindow::evaluateScript(const std::string& script) {
  if (state_.scriptFailure) return Error(*state_.scriptFailure);
  scripts_.push_back(script);
  return {};
}

}  // namespace qovin::fake
