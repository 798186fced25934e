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

Status FakeWindow::usable() const {
  // As the backends: a window is the main thread's, and its web view is
  // gone once the window is destroyed.
  if (std::this_thread::get_id() != mainThread_) return Error("a window was used off the main thread");
  if (destroyed_) return Error("the web view is gone");
  return {};
}

Result<std::string> FakeWindow::currentUrl() const {
  if (Status status = usable(); !status.ok()) return status.error();
  return answer(state_.currentUrl);
}

Status FakeWindow::evaluateScript(const PageScript& script) {
  if (Status status = usable(); !status.ok()) return status;
  if (state_.scriptFailure) return Error(*state_.scriptFailure);
  handed_.push_back(script.text());
  // `location.origin` and `location.href` of the document there, as the
  // engine computes them.
  const std::optional<Url> shown = Url::parse(state_.currentUrl);
  const bool runs = shown && ((!script.origin().empty() && shown->origin() == script.origin()) ||
                              (!script.address().empty() && shown->href() == script.address()));
  if (runs) scripts_.emplace_back(script.body());
  return {};
}

}  // namespace qovin::fake
