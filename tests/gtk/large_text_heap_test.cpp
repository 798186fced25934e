// The host's heap around large page texts: after a large text, a freed large
// block stays mapped and is reused without fresh pages; after the quiet time
// the memory goes back to the kernel. Read through the process's resident
// size, which is what the policy is for.
#include "window/gtk/large_text_heap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace qovin::gtk {
namespace {

using namespace std::chrono_literals;

// The sanitizers' allocator replaces the C library's, whose behaviour this is about.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerAllocator = true;
#else
constexpr bool kSanitizerAllocator = false;
#endif

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kBlock = 24 * kMiB;

std::size_t residentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  std::size_t resident = 0;
  statm >> pages >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// A block of `kBlock` bytes with every page written, as a text's buffer is.
char* filledBlock() {
  auto* block = static_cast<char*>(std::malloc(kBlock));
  std::memset(block, 'n', kBlock);
  // Keeps the compiler from dropping a block nobody reads.
  asm volatile("" : : "r"(block) : "memory");
  return block;
}

// Runs the default main context until the heap's return of free memory has
// run (or 5 s have passed).
void runUntilReturned(const LargeTextHeap& heap) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (heap.returnPending() && std::chrono::steady_clock::now() < deadline) {
    g_main_context_iteration(nullptr, FALSE);
    g_usleep(1000);
  }
}

TEST(LargeTextHeapTest, SmallTextsChangeNothing) {
  LargeTextHeap heap(10ms);
  heap.textArrived(LargeTextHeap::kLargeText - 1);
  EXPECT_FALSE(heap.returnPending());
}

TEST(LargeTextHeapTest, KeepsLargeBlocksWarmDuringABurstAndGivesThemBackWhenQuiet) {
  if (kSanitizerAllocator) GTEST_SKIP() << "the sanitizer's allocator replaces the C library's";
  LargeTextHeap heap(50ms);
  heap.textArrived(LargeTextHeap::kLargeText);
  ASSERT_TRUE(heap.returnPending());

  const std::size_t before = residentBytes();
  std::free(filledBlock());
  const std::size_t afterFirst = residentBytes();
  EXPECT_GE(afterFirst, before + kBlock - 4 * kMiB) << "the freed block went back to the kernel at once";

  // The next text's buffer takes the same pages: nothing new is faulted in.
  char* second = filledBlock();
  EXPECT_LE(residentBytes(), afterFirst + 4 * kMiB);
  std::free(second);

  // Another large text pushes the return back; then the quiet time passes.
  heap.textArrived(10 * kMiB);
  runUntilReturned(heap);
  ASSERT_FALSE(heap.returnPending());
  EXPECT_LE(residentBytes(), afterFirst - kBlock + 4 * kMiB) << "the free memory stayed after the quiet time";
}

TEST(LargeTextHeapTest, AfterALargeTextSmallTextsGiveBackWhatTheirBurstFreed) {
  if (kSanitizerAllocator) GTEST_SKIP() << "the sanitizer's allocator replaces the C library's";
  LargeTextHeap heap(50ms);
  heap.textArrived(100);
  EXPECT_FALSE(heap.returnPending()) << "a small text armed the return before any large text";
  heap.textArrived(LargeTextHeap::kLargeText);
  runUntilReturned(heap);
  ASSERT_FALSE(heap.returnPending());

  // A burst of small calls after the large texts: 16 MiB of small blocks,
  // all freed. With large blocks kept, glibc no longer trims them itself.
  std::vector<char*> blocks;
  blocks.reserve(16 * 1024);
  for (std::size_t i = 0; i < 16 * 1024; ++i) {
    auto* block = static_cast<char*>(std::malloc(1024));
    std::memset(block, 's', 1024);
    asm volatile("" : : "r"(block) : "memory");
    blocks.push_back(block);
  }
  const std::size_t filled = residentBytes();
  for (char* block : blocks) std::free(block);
  EXPECT_GE(residentBytes(), filled - 4 * kMiB) << "the freed small blocks left at once: nothing to return";

  heap.textArrived(100);
  ASSERT_TRUE(heap.returnPending()) << "a small text after a large one did not arm the return";
  runUntilReturned(heap);
  ASSERT_FALSE(heap.returnPending());
  EXPECT_LE(residentBytes(), filled - 12 * kMiB) << "what the burst of small texts freed stayed";
}

}  // namespace
}  // namespace qovin::gtk
