#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fake/fake_window.h"
#include "window/platform.h"

namespace qovin::fake {

// A task pool of real worker threads, so tests see real concurrency.
class ThreadTaskPool : public TaskPool {
 public:
  explicit ThreadTaskPool(unsigned workers = 4);
  ~ThreadTaskPool() override;
  void spawn(std::function<void()> task) override;
  // Blocks until every spawned task has finished.
  void waitIdle();
  bool idle();

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<std::function<void()>> queue_;
  unsigned running_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

struct OpenedLink {
  std::string link;
  std::optional<std::string> program;
};

// An in-memory platform. The thread that creates it is the main thread; its
// queue runs when the test calls runPending() or runLoop().
class FakePlatform : public Platform {
 public:
  FakePlatform();

  bool isMainThread() const override { return std::this_thread::get_id() == mainThread_; }
  NativePost nativePost() const override { return nativePostKind; }
  void postToMainThread(std::function<void()> task) override;
  TaskPool& taskPool() override;
  Result<std::unique_ptr<NativeWindow>> createWindow(const PendingWindow& pending, WindowListener& listener) override;
  int runLoop() override;
  void requestExit(int status) override;
  std::optional<OsError> openLink(const std::string& link, const std::optional<std::string>& program) override;
  std::optional<std::string> localAppDataFolder() const override { return localAppData; }

  // Runs queued main-thread tasks until the queue is empty; returns how many ran.
  std::size_t runPending();
  // Drops every queued task and all later posts, as a stopped loop does.
  void stopLoop();
  // Waits for the pool, then drains the main-thread queue, until both are quiet.
  void settle();

  std::size_t pendingCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
  }
  // Tasks the stopped loop threw away: those queued when it stopped and
  // every later post.
  std::size_t droppedPosts() const {
    std::lock_guard lock(mutex_);
    return droppedPosts_;
  }
  bool taskPoolCreated() const {
    std::lock_guard lock(mutex_);
    return pool_ != nullptr;
  }
  std::vector<OpenedLink> openedLinks() const;
  std::vector<PendingWindow> createdWindows;  // what createWindow was given

  // Settable behaviour.
  std::optional<std::string> localAppData;
  std::optional<std::string> createWindowFailure;
  std::optional<OsError> openLinkFailure;
  WindowState initialWindowState;
  NativePost nativePostKind = NativePost::WebView2;

 private:
  std::thread::id mainThread_;
  mutable std::mutex mutex_;
  std::deque<std::function<void()>> queue_;
  bool stopped_ = false;
  std::size_t droppedPosts_ = 0;
  std::optional<int> exitStatus_;
  std::unique_ptr<ThreadTaskPool> pool_;
  std::vector<OpenedLink> openedLinks_;
};

}  // namespace qovin::fake
