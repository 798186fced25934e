#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "fake/fake_platform.h"
#include "window/platform.h"

namespace qovin::headless {

// Writes one JSON object per line and flushes it at once. Thread-safe.
class LineWriter {
 public:
  explicit LineWriter(std::ostream& out) : out_(out) {}
  void write(const nlohmann::json& line);

 private:
  std::mutex mutex_;
  std::ostream& out_;
};

// A window without a window system: its page is whoever reads our output.
class HeadlessWindow : public fake::FakeWindow {
 public:
  HeadlessWindow(std::string label, fake::WindowState state, std::vector<std::string> initializationScripts,
                 LineWriter& out)
      : FakeWindow(std::move(label), std::move(state)),
        initializationScripts_(std::move(initializationScripts)),
        out_(out) {}
  Status evaluateScript(const PageScript& script) override;
  // What the host had this window install into each of its documents.
  const std::vector<std::string>& initializationScripts() const { return initializationScripts_; }

 private:
  std::vector<std::string> initializationScripts_;
  LineWriter& out_;
};

// The platform of the test-only host: a main-thread queue fed by the input
// reader, a real task pool, recorded link opening.
class HeadlessPlatform : public Platform {
 public:
  explicit HeadlessPlatform(LineWriter& out);
  ~HeadlessPlatform() override;

  bool isMainThread() const override { return std::this_thread::get_id() == mainThread_; }
  // The browser tests stand in for WebView2, the product's engine.
  NativePost nativePost() const override { return NativePost::WebView2; }
  void postToMainThread(std::function<void()> task) override;
  TaskPool& taskPool() override;
  Result<std::unique_ptr<NativeWindow>> createWindow(const PendingWindow& pending, WindowListener& listener) override;
  int runLoop() override;
  void requestExit(int status) override;
  std::optional<OsError> openLink(const std::string& link, const std::optional<std::string>& program) override;
  std::optional<std::string> localAppDataFolder() const override { return std::nullopt; }

  // Called on the main thread when the input has ended: the loop ends once
  // no work is pending any more.
  void inputEnded() { inputEnded_ = true; }

 private:
  bool idle();

  LineWriter& out_;
  std::thread::id mainThread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  std::optional<int> exitStatus_;
  bool inputEnded_ = false;
  std::unique_ptr<fake::ThreadTaskPool> pool_;
};

}  // namespace qovin::headless
