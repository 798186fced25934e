#include "window/gtk/glib_task_pool.h"

#include <algorithm>
#include <memory>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace qovin::gtk {
namespace {

// Link opening blocks on the desktop and window queries wait for the main
// thread, so a few more threads than cores keep one slow task from holding
// up the rest.
int workerCount() { return static_cast<int>(std::max(4U, g_get_num_processors() * 2)); }

// GLib hands a task to a worker, and reports the workers done, through its
// own futex-based locks, which ThreadSanitizer cannot see in an uninstrumented
// GLib. These two mark the same orderings for it: everything before spawn()
// happens before the task runs, and every task's end happens before the pool's
// destructor returns. Without them each task would look racy from start to end,
// and suppressing that would hide real races inside tasks too.
void handOver([[maybe_unused]] void* at) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(at);
#endif
}

void takeOver([[maybe_unused]] void* at) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(at);
#endif
}

}  // namespace

GlibTaskPool::GlibTaskPool() {
  // A non-exclusive pool never fails to be created; GLib aborts on
  // resource exhaustion as it would anywhere else.
  pool_ = g_thread_pool_new(&GlibTaskPool::runTask, this, workerCount(), FALSE, nullptr);
}

GlibTaskPool::~GlibTaskPool() {
  // Queued tasks still run (they own their captures and must be destroyed
  // by running); by now the main-thread queue drops whatever they post.
  g_thread_pool_free(pool_, FALSE, TRUE);
  takeOver(this);
}

void GlibTaskPool::spawn(std::function<void()> task) {
  auto* owned = new std::function<void()>(std::move(task));
  handOver(owned);
  g_thread_pool_push(pool_, owned, nullptr);
}

void GlibTaskPool::runTask(gpointer task, gpointer self) {
  takeOver(task);
  {
    std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(task));
    // Nothing may unwind into GLib's worker loop. Core tasks answer with
    // values; a throw would be a bug, and the program keeps no log to tell.
    try {
      (*owned)();
    } catch (...) {  // NOLINT(bugprone-empty-catch)
    }
  }
  handOver(self);
}

}  // namespace qovin::gtk
