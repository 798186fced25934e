#include "window/gtk/main_thread_queue.h"

#include <utility>

namespace qovin::gtk {
namespace {

// Replies and events should not wait behind every redraw, but input and
// layout still come first: the same priority g_main_context_invoke uses.
constexpr int kQueuePriority = G_PRIORITY_DEFAULT;

// How many tasks one dispatch runs before the loop may serve other sources,
// so a flood of posts cannot starve input and painting.
constexpr int kTasksPerDispatch = 64;

}  // namespace

MainThreadQueue::~MainThreadQueue() { stop(); }

void MainThreadQueue::post(std::function<void()> task) {
  std::unique_lock lock(mutex_);
  if (stopped_) {
    lock.unlock();
    task = nullptr;  // destroyed outside the lock: it may wake a waiter
    return;
  }
  tasks_.push_back(std::move(task));
  if (source_ == nullptr) {
    source_ = g_idle_source_new();
    g_source_set_priority(source_, kQueuePriority);
    g_source_set_callback(source_, &MainThreadQueue::dispatchThunk, this, nullptr);
    g_source_attach(source_, context_);  // thread-safe; wakes the context
  }
}

gboolean MainThreadQueue::dispatchThunk(gpointer self) {
  return static_cast<MainThreadQueue*>(self)->dispatch() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

bool MainThreadQueue::dispatch() {
  for (int ran = 0; ran < kTasksPerDispatch; ++ran) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty() || stopped_) {
        // Removing the source happens under the lock, so a concurrent post
        // either sees it still attached or attaches a fresh one.
        // After stop() (possibly from a task of this very dispatch) the
        // source is already destroyed and released.
        if (source_ != nullptr) {
          g_source_unref(source_);
          source_ = nullptr;
        }
        return false;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
  return true;
}

void MainThreadQueue::stop() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    dropped.swap(tasks_);
    if (source_ != nullptr) {
      g_source_destroy(source_);
      g_source_unref(source_);
      source_ = nullptr;
    }
  }
  // `dropped` is destroyed here, outside the lock.
}

}  // namespace qovin::gtk
