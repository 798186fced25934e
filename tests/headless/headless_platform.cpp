#include "headless/headless_platform.h"

#include <chrono>
#include <ostream>

#include "base/json_writer.h"

namespace qovin::headless {

void LineWriter::write(const nlohmann::json& line) {
  const std::string text = json::toJsonText(line);
  std::lock_guard lock(mutex_);
  out_ << text << '\n';
  out_.flush();
}

Status HeadlessWindow::evaluateScript(const PageScript& script) {
  Status status = FakeWindow::evaluateScript(script);
  // The page reading these lines is the engine: it gets every script handed
  // over, and its own origin test decides.
  if (status.ok()) out_.write({{"window", label()}, {"script", script.text()}});
  return status;
}

HeadlessPlatform::HeadlessPlatform(LineWriter& out) : out_(out), mainThread_(std::this_thread::get_id()) {}

HeadlessPlatform::~HeadlessPlatform() = default;

void HeadlessPlatform::postToMainThread(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    // Once the loop has ended, a posted task is dropped, as on the backends
    // (a waiter then learns that the loop has stopped).
    if (exitStatus_) return;
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

TaskPool& HeadlessPlatform::taskPool() {
  std::lock_guard lock(mutex_);
  if (!pool_) pool_ = std::make_unique<fake::ThreadTaskPool>();
  return *pool_;
}

Result<std::unique_ptr<NativeWindow>> HeadlessPlatform::createWindow(const PendingWindow& pending, WindowListener&) {
  fake::WindowState state;
  state.title = pending.entry.title;
  state.currentUrl = pending.contentAddress.href();
  return std::unique_ptr<NativeWindow>(std::make_unique<HeadlessWindow>(pending.entry.label, state, pending.initializationScripts, out_));
}

bool HeadlessPlatform::idle() {
  std::lock_guard lock(mutex_);
  return queue_.empty() && (!pool_ || pool_->idle());
}

int HeadlessPlatform::runLoop() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      if (exitStatus_) return *exitStatus_;
      // Tasks may be waiting for the main thread, so wake up now and then
      // to see whether everything has gone quiet after the input ended.
      wake_.wait_for(lock, std::chrono::milliseconds(5), [this] { return !queue_.empty() || exitStatus_; });
      if (!queue_.empty()) {
        task = std::move(queue_.front());
        queue_.pop_front();
      }
    }
    if (task) {
      task();
      continue;
    }
    if (inputEnded_ && idle()) return 0;
  }
}

void HeadlessPlatform::requestExit(int status) {
  {
    std::lock_guard lock(mutex_);
    if (!exitStatus_) exitStatus_ = status;
  }
  wake_.notify_one();
}

std::optional<OsError> HeadlessPlatform::openLink(const std::string& link, const std::optional<std::string>& program) {
  out_.write({{"open", {{"path", link}, {"with", program ? nlohmann::json(*program) : nlohmann::json(nullptr)}}}});
  return std::nullopt;
}

}  // namespace qovin::headless
