#pragma once

#include <glib.h>

#include <deque>
#include <functional>
#include <mutex>

namespace qovin::gtk {

// Work handed to the main thread from any thread, run by the GLib main
// context in posting order. GLib gives no ordering promise between separate
// idle sources of equal priority, so one source drains one queue of ours.
class MainThreadQueue {
 public:
  explicit MainThreadQueue(GMainContext* context) : context_(context) {}
  MainThreadQueue(const MainThreadQueue&) = delete;
  MainThreadQueue& operator=(const MainThreadQueue&) = delete;
  ~MainThreadQueue();

  // Any thread. After stop() the task is destroyed at once, without running,
  // so whoever waits on it (through a promise it holds) wakes up.
  void post(std::function<void()> task);

  // Main thread: drops every queued task and every later one.
  void stop();

 private:
  static gboolean dispatchThunk(gpointer self);
  bool dispatch();

  GMainContext* context_;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  GSource* source_ = nullptr;  // attached while tasks wait
  bool stopped_ = false;
};

}  // namespace qovin::gtk
