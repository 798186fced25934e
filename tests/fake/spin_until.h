#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace qovin::fake {

// How long a test waits for another thread before it calls that a hang.
inline constexpr std::chrono::seconds kSpinLimit{30};

// Runs `step` until `done()` holds. When it has not after kSpinLimit, the
// test program ends at once with `what` on standard error: a thread it waits
// for is stuck, and waiting for it to join would hang the run instead.
template <typename Done, typename Step>
void spinUntil(Done done, Step step, const char* what) {
  const auto giveUpAt = std::chrono::steady_clock::now() + kSpinLimit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > giveUpAt) {
      std::fprintf(stderr, "\nhung for %lld s: %s\n", static_cast<long long>(kSpinLimit.count()), what);
      std::fflush(stderr);
      std::_Exit(1);
    }
    step();
  }
}

// The same with nothing to do between looks but let the other thread run.
template <typename Done>
void spinUntil(Done done, const char* what) {
  spinUntil(done, [] { std::this_thread::yield(); }, what);
}

}  // namespace qovin::fake
