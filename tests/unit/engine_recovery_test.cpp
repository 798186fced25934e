// After the engine's process ended or the application could not be reached:
// when the host reloads and when it shows its own page, the retry waits, and
// that page's text.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "window/engine_recovery.h"

namespace qovin {
namespace {

using std::chrono::seconds;
using Action = CrashGuard::Action;
using Reaction = CrashGuard::Reaction;
using Clock = CrashGuard::Clock;
const Clock::time_point t0 = Clock::time_point{} + std::chrono::hours(1);

TEST(CrashGuardTest, ReloadsUntilThreeEndsWithinAMinuteThenShowsThePageUntilTheUserActs) {
  const Reaction reload{Action::Reload};
  const auto page = [](int delay) { return Reaction{Action::ShowHostPage, seconds(delay)}; };
  const struct {
    std::vector<int> endsAtSeconds;
    std::vector<Reaction> reactions;
  } cases[] = {
      {{0, 10, 20}, {reload, reload, page(0)}},
      // Spread over more than a minute: bad luck, not a loop.
      {{0, 30, 60, 90, 120}, {reload, reload, reload, reload, reload}},
      {{0, 59, 60}, {reload, reload, reload}},
      {{0, 1, 59}, {reload, reload, page(0)}},
      // Once the page shows, every later end (its own process's) shows it
      // again, each time a little later, and never loads the application:
      // not even after a quiet hour.
      {{0, 1, 2, 3, 4, 5, 6, 3600, 3601, 3602, 3603},
       {reload, reload, page(0), page(1), page(2), page(4), page(8), page(16), page(32), page(60), page(60)}},
  };
  for (const auto& c : cases) {
    CrashGuard guard;
    std::vector<Reaction> seen;
    for (const int at : c.endsAtSeconds) seen.push_back(guard.ended(t0 + seconds(at)));
    EXPECT_EQ(seen, c.reactions) << ::testing::PrintToString(c.endsAtSeconds);
  }
}

TEST(CrashGuardTest, OnlyTheUsersOwnRequestThatCommitsStartsTheCountAfresh) {
  const auto trip = [](CrashGuard& guard) {
    for (int end = 0; end < CrashGuard::kLimit; ++end) (void)guard.ended(t0 + seconds(end));
    ASSERT_TRUE(guard.tripped());
  };
  {
    // A commit the host's own load brought (a retry, a reload) is not the user's.
    CrashGuard guard;
    trip(guard);
    guard.applicationCommitted();
    EXPECT_TRUE(guard.tripped());
    EXPECT_EQ(guard.ended(t0 + seconds(10)).action, Action::ShowHostPage);
  }
  {
    // The user's request whose process ends before its document commits
    // leaves the guard tripped; the commit of a later request re-arms it.
    CrashGuard guard;
    trip(guard);
    guard.userAsked();
    EXPECT_EQ(guard.ended(t0 + seconds(10)).action, Action::ShowHostPage);
    guard.applicationCommitted();
    EXPECT_TRUE(guard.tripped());
    guard.userAsked();
    guard.applicationCommitted();
    EXPECT_FALSE(guard.tripped());
    EXPECT_EQ(guard.recentEnds(), 0);
    EXPECT_EQ(guard.ended(t0 + seconds(11)), (Reaction{Action::Reload}));
  }
  {
    // A click in the application while nothing is wrong arms nothing for later.
    CrashGuard guard;
    guard.userAsked();
    (void)guard.ended(t0);
    (void)guard.ended(t0 + seconds(1));
    guard.applicationCommitted();
    EXPECT_EQ(guard.ended(t0 + seconds(2)).action, Action::ShowHostPage);
  }
}

TEST(RetryScheduleTest, GrowsUntilTheApplicationHasStayedUpForTheLongestWait) {
  const auto at = [](int s) { return t0 + seconds(s); };
  {
    RetrySchedule schedule;
    std::vector<long> waits;
    for (int i = 0; i < 8; ++i) waits.push_back(static_cast<long>(schedule.failed(at(i)).count()));
    EXPECT_EQ(waits, (std::vector<long>{2, 4, 8, 16, 32, 60, 60, 60}));
  }
  {
    // Commits that do not last (the root page from a cache, then its login
    // page fails) keep the wait growing.
    RetrySchedule schedule;
    std::vector<long> waits;
    for (int i = 0; i < 5; ++i) {
      schedule.applicationCommitted(at(100 * i));
      waits.push_back(static_cast<long>(schedule.failed(at(100 * i + 59)).count()));
    }
    EXPECT_EQ(waits, (std::vector<long>{2, 4, 8, 16, 32}));
  }
  {
    // Up for a minute since its first commit (later commits do not move
    // that start): the waits start over.
    RetrySchedule schedule;
    (void)schedule.failed(at(0));
    (void)schedule.failed(at(1));
    schedule.applicationCommitted(at(10));
    schedule.applicationCommitted(at(60));
    EXPECT_EQ(schedule.failed(at(70)), seconds(2));
    EXPECT_EQ(schedule.failed(at(71)), seconds(4));
  }
  {
    // An ended process ends the time up as a failed load does; a long time
    // up before it still counts.
    RetrySchedule schedule;
    (void)schedule.failed(at(0));
    schedule.applicationCommitted(at(10));
    schedule.interrupted(at(20));
    schedule.applicationCommitted(at(30));
    EXPECT_EQ(schedule.failed(at(80)), seconds(4));
    schedule.applicationCommitted(at(100));
    schedule.interrupted(at(200));
    EXPECT_EQ(schedule.failed(at(201)), seconds(2));
  }
}

TEST(EngineRecoveryTest, ReactsToEachReportOfTheEngine) {
  EngineRecovery recovery(*Url::parse("https://app.example/"));
  // A failed load of another site: the way back, never a retry.
  const HostPage other = recovery.loadFailed("https://login.other.example/", "no such host", t0);
  EXPECT_EQ(other.reason, HostPageReason::OtherSiteUnreachable);
  EXPECT_EQ(other.retryAfter, seconds(0));
  EXPECT_EQ(other.detail, "no such host");
  const HostPage own = recovery.loadFailed("https://app.example/login", "refused", t0);
  EXPECT_EQ(own.reason, HostPageReason::Unreachable);
  EXPECT_EQ(own.retryAfter, seconds(2));
  EXPECT_EQ(recovery.loadFailed("https://app.example/", "refused", t0).retryAfter, seconds(4));

  // Ends: reload, reload, the page; the host's own reloads re-arm nothing.
  EXPECT_TRUE(std::holds_alternative<EngineRecovery::ReloadApplication>(recovery.processEnded(t0)));
  recovery.committed("https://app.example/", t0);
  EXPECT_TRUE(std::holds_alternative<EngineRecovery::ReloadApplication>(recovery.processEnded(t0)));
  const auto shown = recovery.processEnded(t0);
  ASSERT_TRUE(std::holds_alternative<HostPage>(shown));
  EXPECT_EQ(std::get<HostPage>(shown).reason, HostPageReason::EngineEndedRepeatedly);
  // A page's own navigation to the application without the user's gesture
  // (the retry timer) is not the user's.
  recovery.navigationStarting("https://app.example/", false);
  recovery.committed("https://app.example/", t0);
  EXPECT_TRUE(recovery.crashGuard().tripped());
  // The user's gesture to another site is not a request for the application.
  recovery.navigationStarting("https://other.example/", true);
  recovery.committed("https://app.example/", t0);
  EXPECT_TRUE(recovery.crashGuard().tripped());
  recovery.navigationStarting("https://app.example/", true);
  recovery.committed("https://app.example/", t0);
  EXPECT_FALSE(recovery.crashGuard().tripped());
}

TEST(HostPageTest, ShowsTheReasonAsTextAndLoadsTheApplicationAgain) {
  const Url address = *Url::parse("https://app.example/</script>?q='x'");
  const std::string page =
      hostPageHtml({HostPageReason::Unreachable, "Error resolving <b>\"app.example\"</b> & more", seconds(8)}, address);
  // The engine's text is text, never markup.
  EXPECT_NE(page.find("Error resolving &lt;b&gt;&quot;app.example&quot;&lt;/b&gt; &amp; more"), std::string::npos)
      << page;
  EXPECT_NE(page.find(">Try again</button>"), std::string::npos);
  // The address cannot end the script it stands in.
  EXPECT_EQ(page.find("</script>?q"), std::string::npos) << page;
  EXPECT_NE(page.find("setTimeout(retry,8000)"), std::string::npos) << page;
  EXPECT_NE(page.find("addEventListener('online',retry)"), std::string::npos) << page;

  // After repeated ends of the engine, and for another site, no retry by
  // itself: only the button, which has the focus.
  for (const auto& [reason, label] : {std::pair{HostPageReason::EngineEndedRepeatedly, "Try again"},
                                      std::pair{HostPageReason::OtherSiteUnreachable, "Back to the assistant"}}) {
    const std::string shown = hostPageHtml({reason}, address);
    EXPECT_NE(shown.find(std::string(" autofocus>") + label + "</button>"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("setTimeout"), std::string::npos);
    EXPECT_EQ(shown.find("online"), std::string::npos);
  }
}

}  // namespace
}  // namespace qovin
