// After the engine's process ended or the application could not be reached:
// when the host reloads and when it shows its own page, the retry waits, and
// that page's text.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "window/engine_recovery.h"

namespace qovin {
namespace {

using std::chrono::seconds;
using Reaction = CrashGuard::Reaction;

TEST(CrashGuardTest, ReloadsUntilTheEngineEndsThreeTimesWithinAMinuteThenShowsThePageAndStartsAfresh) {
  const auto t0 = CrashGuard::Clock::time_point{} + std::chrono::hours(1);
  const struct {
    std::vector<int> endsAtSeconds;
    std::vector<Reaction> reactions;
  } cases[] = {
      {{0, 10, 20}, {Reaction::Reload, Reaction::Reload, Reaction::ShowHostPage}},
      // Spread over more than a minute: bad luck, not a loop.
      {{0, 30, 60, 90, 120}, {Reaction::Reload, Reaction::Reload, Reaction::Reload, Reaction::Reload, Reaction::Reload}},
      {{0, 59, 60}, {Reaction::Reload, Reaction::Reload, Reaction::Reload}},
      {{0, 1, 59}, {Reaction::Reload, Reaction::Reload, Reaction::ShowHostPage}},
      // After the page, the count starts again.
      {{0, 1, 2, 3, 4, 5}, {Reaction::Reload, Reaction::Reload, Reaction::ShowHostPage, Reaction::Reload, Reaction::Reload,
                            Reaction::ShowHostPage}},
  };
  for (const auto& c : cases) {
    CrashGuard guard;
    std::vector<Reaction> seen;
    for (const int at : c.endsAtSeconds) seen.push_back(guard.ended(t0 + seconds(at)));
    EXPECT_EQ(seen, c.reactions) << ::testing::PrintToString(c.endsAtSeconds);
  }
}

TEST(RetryScheduleTest, WaitsTwoSecondsDoublingToAMinuteAndStartsOverAfterALoad) {
  RetrySchedule schedule;
  std::vector<long> waits;
  for (int i = 0; i < 8; ++i) waits.push_back(static_cast<long>(schedule.next().count()));
  EXPECT_EQ(waits, (std::vector<long>{2, 4, 8, 16, 32, 60, 60, 60}));
  schedule.reset();
  EXPECT_EQ(schedule.next(), seconds(2));
}

TEST(HostPageTest, ShowsTheReasonAsTextAndLoadsTheApplicationAgain) {
  const Url address = *Url::parse("https://app.example/</script>?q='x'");
  const std::string page =
      hostPageHtml(HostPageReason::Unreachable, address, "Error resolving <b>\"app.example\"</b> & more", seconds(8));
  // The engine's text is text, never markup.
  EXPECT_NE(page.find("Error resolving &lt;b&gt;&quot;app.example&quot;&lt;/b&gt; &amp; more"), std::string::npos)
      << page;
  EXPECT_NE(page.find(">Try again</button>"), std::string::npos);
  // The address cannot end the script it stands in.
  EXPECT_EQ(page.find("</script>?q"), std::string::npos) << page;
  EXPECT_NE(page.find("setTimeout(retry,8000)"), std::string::npos) << page;
  EXPECT_NE(page.find("addEventListener('online',retry)"), std::string::npos) << page;

  // After repeated ends of the engine, no retry by itself: only the button.
  const std::string ended = hostPageHtml(HostPageReason::EngineEndedRepeatedly, address, "", seconds(2));
  EXPECT_NE(ended.find(">Try again</button>"), std::string::npos);
  EXPECT_EQ(ended.find("setTimeout"), std::string::npos);
  EXPECT_EQ(ended.find("online"), std::string::npos);
}

TEST(HostPageTest, OnlyTheApplicationsOwnFailedLoadsAreReplaced) {
  const Url address = *Url::parse("https://app.example/");
  const struct {
    const char* failed;
    bool application;
  } cases[] = {
      {"https://app.example/", true},
      {"https://app.example/chat?x=1", true},
      {"https://app.example:443/", true},
      {"https://app.example:8443/", false},
      {"http://app.example/", false},
      {"https://other.example/", false},
      {"about:blank", false},
      {"not a url", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isApplicationAddress(address, c.failed), c.application) << c.failed;
}

}  // namespace
}  // namespace qovin
