#pragma once

#include <glib.h>

#include <chrono>
#include <cstddef>

namespace qovin::gtk {

// Keeps the host's large buffers warm while a page sends large texts.
//
// glibc hands a freed block of 128 KiB or more straight back to the kernel,
// or trims it off the heap's top once the free top passes a threshold that
// it sets from the largest block freed so far. Every large page text then
// made the host fault in fresh pages for each buffer it fills (the engine's
// copy of the text, the decoded value, the answer): on a 10 MB text some
// 30 ms a buffer here, more than reading and writing the text itself. From
// the first large text on, blocks of up to `kWarmBlockLimit` come from the
// heap and stay there when freed, so the next text reuses pages already
// mapped; once no large text has come for `quiet`, the heap's free memory
// goes back to the kernel, so a burst does not hold memory for the rest of
// the run. Keeping large blocks also lifts glibc's own trimming of the
// heap's top for good, so from then on small texts arm the same return
// too: without it, what a burst of small calls frees after the large texts
// would stay with the process (a one-off timer armed by a text, never a
// periodic one: an idle page wakes nothing).
//
// Main thread only (the timer runs on the default main context).
class LargeTextHeap {
 public:
  static constexpr std::size_t kLargeText = std::size_t{1} << 20;
  // The most glibc takes for its threshold (half its largest thread heap).
  static constexpr std::size_t kWarmBlockLimit = std::size_t{32} << 20;

  explicit LargeTextHeap(std::chrono::milliseconds quiet = std::chrono::seconds(2)) : quiet_(quiet) {}
  LargeTextHeap(const LargeTextHeap&) = delete;
  LargeTextHeap& operator=(const LargeTextHeap&) = delete;
  ~LargeTextHeap();

  // A page text of `bytes` has come: a large one keeps large blocks in the
  // heap and starts (or pushes back) the return of free memory; any text
  // after that starts the return when none is pending.
  void textArrived(std::size_t bytes);
  [[nodiscard]] bool returnPending() const noexcept { return timer_ != 0; }

 private:
  static gboolean returnFreeMemory(gpointer self);

  std::chrono::milliseconds quiet_;
  guint timer_ = 0;
  bool largeSeen_ = false;
};

}  // namespace qovin::gtk
