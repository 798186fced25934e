/*
 * Emulates a main-thread queue and a worker pool in memory, so that a test decides when
 * main-thread work runs. Posted tasks wait until runPending takes them, called directly or through
 * runLoop and settle, while spawned tasks run on real threads. The platform's mutex is released
 * while a task runs, so a task can itself post, spawn or request an exit.
 */
#include "fake/fake_platform.h"

#include <chrono>

namespace qovin::fake {

ThreadTaskPool::ThreadTaskPool(unsigned workers) {
  for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

ThreadTaskPool::~ThreadTaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& thread : threads_) thread.join();
}

void ThreadTaskPool::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(task));
  }
  wake_.notify_one();
}

void ThreadTaskPool::waitIdle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

bool ThreadTaskPool::idle() {
  std::lock_guard lock(mutex_);
  return queue_.empty() && running_ == 0;
}

void ThreadTaskPool::work() {
  for (;;) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping alone does not end a worker: it leaves only once the queue is empty too, so tasks
      // spawned before destruction still run before the joins return.
      if (queue_.empty()) return;
      task = std::move(queue_.front());
      queue_.pop_front();
      // Counted under the same lock that took the task, so idle() cannot see an empty queue and
      // zero running while a task is in hand.
      ++running_;
    }
    task();
    {
      std::lock_guard lock(mutex_);
      --running_;
    }
    idle_.notify_all();
  }
}

FakePlatform::FakePlatform() : mainThread_(std::this_thread::get_id()) {}

void FakePlatform::postToMainThread(std::function<void()> task) {
  std::function<void()> dropped;
  {
    std::lock_guard lock(mutex_);
    if (!stopped_) {
      queue_.push_back(std::move(task));
      return;
    }
    ++droppedPosts_;
    dropped = std::move(task);
  }
  // `dropped` is destroyed here, outside the lock, which may wake a waiter.
}

TaskPool& FakePlatform::taskPool() {
  std::lock_guard lock(mutex_);
  if (!pool_) pool_ = std::make_unique<ThreadTaskPool>();
  return *pool_;
}

Result<std::unique_ptr<NativeWindow>> FakePlatform::createWindow(const PendingWindow& pending, WindowListener&) {
  if (createWindowFailure) return Error(*createWindowFailure);
  createdWindows.push_back(pending);
  WindowState state = initialWindowState;
  state.title = pending.entry.title;
  if (state.currentUrl.empty()) state.currentUrl = pending.contentAddress.href();
  return std::unique_ptr<NativeWindow>(std::make_unique<FakeWindow>(pending.entry.label, std::move(state)));
}

int FakePlatform::runLoop() {
  for (;;) {
    runPending();
    std::lock_guard lock(mutex_);
    // Looked at after the queue was drained, so tasks queued behind the one that requested the
    // exit still run first.
    if (exitStatus_) return *exitStatus_;
    if (queue_.empty()) return -1;  // nothing left that could ever request an exit
  }
}

void FakePlatform::requestExit(int status) {
  std::lock_guard lock(mutex_);
  // The first status wins: after requestExit(3), requestExit(0) changes nothing.
  if (!exitStatus_) exitStatus_ = status;
}

std::optional<OsError> FakePlatform::openLink(const std::string& link, const std::optional<std::string>& program) {
  std::lock_guard lock(mutex_);
  openedLinks_.push_back({link, program});
  return openLinkFailure;
}

std::vector<OpenedLink> FakePlatform::openedLinks() const {
  std::lock_guard lock(mutex_);
  return openedLinks_;
}

std::size_t FakePlatform::runPending() {
  std::size_t ran = 0;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return ran;
      task = std::move(queue_.front());
      queue_.pop_front();
    }
    task();
    ++ran;
  }
}

void FakePlatform::stopLoop() {
  // Declared outside the locked block so the tasks are destroyed after the unlock; a capture whose
  // destructor posts again would otherwise lock a mutex this thread already holds.
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    dropped.swap(queue_);
    droppedPosts_ += dropped.size();
  }
}

void FakePlatform::settle() {
  // Tasks may wait for the main thread (window queries), so the queue keeps
  // being served while the pool works.
  for (;;) {
    const std::size_t ran = runPending();
    // Any thread may create the pool meanwhile; once made it lives as long
    // as the platform.
    ThreadTaskPool* pool = nullptr;
    {
      std::lock_guard lock(mutex_);
      pool = pool_.get();
    }
    const bool poolIdle = pool == nullptr || pool->idle();
    // A pool task may post to the main thread after the drain above and finish before the pool is
    // checked, so the queue is looked at once more before everything counts as quiet.
    if (ran == 0 && poolIdle) {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return;
    }
    if (ran == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

}  // namespace qovin::fake
