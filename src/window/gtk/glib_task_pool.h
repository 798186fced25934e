#pragma once

#include <glib.h>

#include <functional>

#include "window/platform.h"

namespace qovin::gtk {

// The core's task pool on GLib's own thread pool.
class GlibTaskPool : public TaskPool {
 public:
  GlibTaskPool();
  GlibTaskPool(const GlibTaskPool&) = delete;
  GlibTaskPool& operator=(const GlibTaskPool&) = delete;
  // Runs every task still queued and waits for all of them.
  ~GlibTaskPool() override;

  // Any thread.
  void spawn(std::function<void()> task) override;

 private:
  static void runTask(gpointer task, gpointer self);
  GThreadPool* pool_ = nullptr;
};

}  // namespace qovin::gtk
