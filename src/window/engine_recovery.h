#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "base/url.h"

namespace qovin {

// What follows the end of a view's engine process (crashed, out of memory):
// a fresh load of the content address in the same view, which keeps the data
// folder and with it the user's login; but when the engine ends again and
// again, the host's own page instead of an endless loop of reloads.
class CrashGuard {
 public:
  using Clock = std::chrono::steady_clock;
  // Three ends within a minute are a loop, not bad luck.
  static constexpr int kLimit = 3;
  static constexpr Clock::duration kWindow = std::chrono::minutes(1);

  enum class Reaction { Reload, ShowHostPage };

  // The engine's process ended at `now`. ShowHostPage re-arms the guard:
  // after the user's "Try again" the count starts afresh.
  Reaction ended(Clock::time_point now);
  // How many ends the guard counts now (within the window), for the log.
  [[nodiscard]] int recentEnds() const noexcept { return static_cast<int>(ends_.size()); }

 private:
  std::deque<Clock::time_point> ends_;
};

// When the host's page retries loading the application by itself after the
// application could not be reached: 2 s, doubling up to 60 s, from the first
// failure after a load that succeeded.
class RetrySchedule {
 public:
  static constexpr std::chrono::seconds kFirst{2};
  static constexpr std::chrono::seconds kLongest{60};

  // The wait before the next attempt; each call doubles the next one.
  std::chrono::seconds next();
  // The application loaded: the next failure waits kFirst again.
  void reset() noexcept { next_ = kFirst; }

 private:
  std::chrono::seconds next_ = kFirst;
};

// Why the host shows its own page instead of the application.
enum class HostPageReason {
  EngineEndedRepeatedly,  // the engine's process ended kLimit times within a minute
  Unreachable,            // the top-level load of the application failed
  EngineNotStarted,       // the engine could not be started again after its end
};

// The words of the host's page for `reason`, in the product's voice: the
// headline and the advice under it. A backend that has no engine left to
// show a page with (Windows, after the engine failed to start again) shows
// these words natively.
struct HostPageWords {
  std::string headline;
  std::string advice;
};
HostPageWords hostPageWords(HostPageReason reason);

// The host's own page: a short text in the product's words, the reason, and
// a "Try again" button that loads `contentAddress` again. For an unreachable
// application the page also tries again by itself after `retryAfter`, and as
// soon as the system reports the network back (the engine's `online` event).
// `detail` is the engine's text of the failure (shown as text, never markup).
// The page needs no bridge call and runs no script of the application.
std::string hostPageHtml(HostPageReason reason, const Url& contentAddress, std::string_view detail,
                         std::chrono::seconds retryAfter);

// Whether a failed top-level load of `failedUrl` was the application's (the
// same origin as the content address): only then does the host's page
// replace the engine's error, never for a frame or another site.
bool isApplicationAddress(const Url& contentAddress, std::string_view failedUrl);

}  // namespace qovin
