#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/url.h"
#include "config/host_page_words.h"

namespace qovin {

// What follows the end of a view's engine process (crashed, out of memory):
// a fresh load of the content address in the same view, which keeps the data
// folder and with it the user's login; but when the engine ends again and
// again, the host's own page instead of an endless loop of reloads. Once it
// has shown that page, the guard stays tripped until the user acts: an end
// of the host page's own process (every web process dying: a broken graphics
// driver, memory pressure) shows the host page again, after a growing delay,
// and never loads the application by itself.
class CrashGuard {
 public:
  using Clock = std::chrono::steady_clock;
  // Three ends within a minute are a loop, not bad luck.
  static constexpr int kLimit = 3;
  static constexpr Clock::duration kWindow = std::chrono::minutes(1);
  // The host's page shown again after its own process ended waits this long
  // first, doubling up to the longest: a process that can never start is
  // not started over and over.
  static constexpr std::chrono::seconds kFirstRedisplay{1};
  static constexpr std::chrono::seconds kLongestRedisplay{60};

  enum class Action { Reload, ShowHostPage };
  struct Reaction {
    Action action;
    std::chrono::seconds delay{0};  // before the host's page is shown
    friend bool operator==(const Reaction&, const Reaction&) = default;
  };

  // The engine's process ended at `now`.
  Reaction ended(Clock::time_point now);
  // The user asked for the application from the host's page ("Try again").
  void userAsked() noexcept { userAsked_ = tripped_; }
  // A document of the application committed. After the user's own request
  // the count starts afresh; a load the host started by itself changes
  // nothing.
  void applicationCommitted() noexcept;
  [[nodiscard]] bool tripped() const noexcept { return tripped_; }
  // How many ends the guard counts now (within the window), for the log.
  [[nodiscard]] int recentEnds() const noexcept { return static_cast<int>(ends_.size()); }

 private:
  std::deque<Clock::time_point> ends_;
  bool tripped_ = false;
  bool userAsked_ = false;
  std::chrono::seconds nextRedisplay_ = kFirstRedisplay;
};

// When the host's page retries loading the application by itself after the
// application could not be reached: 2 s, doubling up to 60 s. The waits
// start over only once the application has stayed up, without a failed load
// or an ended process, for the longest wait: an application whose root page
// commits (from a cache, a CDN) and whose next page fails at once is not
// retried every 2 s for ever.
class RetrySchedule {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kFirst{2};
  static constexpr std::chrono::seconds kLongest{60};
  static constexpr Clock::duration kSettled = kLongest;

  // A document of the application committed at `now`.
  void applicationCommitted(Clock::time_point now) noexcept {
    if (!upSince_) upSince_ = now;
  }
  // The application stopped being up at `now` (its process ended).
  void interrupted(Clock::time_point now) noexcept;
  // A load of the application failed at `now`: the wait before the next
  // attempt. Each failure doubles the next wait.
  std::chrono::seconds failed(Clock::time_point now) noexcept;

 private:
  std::chrono::seconds next_ = kFirst;
  std::optional<Clock::time_point> upSince_;
};

// The host's page as the recovery decided to show it.
struct HostPage {
  HostPageReason reason;
  std::string detail{};                // the engine's text of the failure
  std::chrono::seconds retryAfter{0};  // the page's own retry; 0: none
  std::chrono::seconds showAfter{0};   // how long the view stays empty first
};

// The host's own page, in `language`: a short text in the product's words,
// the reason, and a button (focused, so Return and Space press it) under
// them that loads `contentAddress`. With a `retryAfter`, the page counts down
// to its own retry and then says it is trying; it also tries as soon as the
// system reports the network back (the engine's `online` event). `detail` is
// shown as text, never markup. It follows the system's light or dark theme,
// and reads from a 400 x 300 window to a 4K screen. The page needs no bridge
// call and runs no script of the application.
std::string hostPageHtml(const HostPage& page, const Url& contentAddress, Language language);

// One view's recovery, the same for both engines: the backend reports what
// its engine did and does what this answers. Times come from the caller, so
// the rules are tested without waiting.
class EngineRecovery {
 public:
  using Clock = std::chrono::steady_clock;
  struct ReloadApplication {
    friend bool operator==(const ReloadApplication&, const ReloadApplication&) = default;
  };
  using Step = std::variant<ReloadApplication, HostPage>;

  // `language` is the user's, for the host's page.
  EngineRecovery(Url contentAddress, Language language)
      : contentAddress_(std::move(contentAddress)), language_(language) {}

  [[nodiscard]] const Url& contentAddress() const noexcept { return contentAddress_; }
  [[nodiscard]] Language language() const noexcept { return language_; }
  // The host's page for `page`, in the user's language.
  [[nodiscard]] std::string html(const HostPage& page) const {
    return hostPageHtml(page, contentAddress_, language_);
  }

  // The process of the top document ended (crashed, killed, out of memory).
  // Never for a process that only stops answering for a while: its document
  // and the user's typing are still there when it recovers.
  Step processEnded(Clock::time_point now);
  // A top-level load of `address` failed for a reason of the network or the
  // server (not one the host or a newer navigation cancelled, not a frame's):
  // the host's page to show instead of the engine's one line.
  HostPage loadFailed(std::string_view address, std::string_view detail, Clock::time_point now);
  // A top-level navigation to `address` starts; `userInitiated` when the
  // user's own gesture (a click, Return) started it.
  void navigationStarting(std::string_view address, bool userInitiated);
  // A top-level document at `address` committed.
  void committed(std::string_view address, Clock::time_point now);

  [[nodiscard]] const CrashGuard& crashGuard() const noexcept { return crashes_; }

 private:
  Url contentAddress_;
  Language language_;
  CrashGuard crashes_;
  RetrySchedule retries_;
};

}  // namespace qovin
