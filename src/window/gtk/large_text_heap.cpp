#include "window/gtk/large_text_heap.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qovin::gtk {

namespace {

// Process-wide and for good: set once, on the first large text, so that
// start-up's own large blocks go back to the kernel as they always did.
void keepLargeBlocksInHeap() {
#if defined(__GLIBC__)
  static const bool done = [] {
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(LargeTextHeap::kWarmBlockLimit));
    // Above anything a burst frees at the top; the quiet-time return below
    // gives it back instead.
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * LargeTextHeap::kWarmBlockLimit));
    return true;
  }();
  (void)done;
#endif
}

}  // namespace

LargeTextHeap::~LargeTextHeap() {
  if (timer_ != 0) g_source_remove(timer_);
}

void LargeTextHeap::textArrived(std::size_t bytes) {
  if (bytes < kLargeText) {
    // Left pending rather than pushed back: a steady stream of small calls
    // still gets its free memory back every `quiet`, at the cost of one
    // timer per `quiet`, not one per call.
    if (largeSeen_ && timer_ == 0) {
      timer_ = g_timeout_add(static_cast<guint>(quiet_.count()), &LargeTextHeap::returnFreeMemory, this);
    }
    return;
  }
  largeSeen_ = true;
  keepLargeBlocksInHeap();
  if (timer_ != 0) g_source_remove(timer_);
  timer_ = g_timeout_add(static_cast<guint>(quiet_.count()), &LargeTextHeap::returnFreeMemory, this);
}

gboolean LargeTextHeap::returnFreeMemory(gpointer self) {
  static_cast<LargeTextHeap*>(self)->timer_ = 0;
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
  return G_SOURCE_REMOVE;
}

}  // namespace qovin::gtk
