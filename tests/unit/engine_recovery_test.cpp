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
  EngineRecovery recovery(*Url::parse("https://app.example/"), Language::English);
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

// What the page does in an engine (countdown, retry, keys, theme, layout) is
// tried in Chromium (tests/page/host_page.test.js); here, what must hold of
// its text whatever the engine: nothing from outside becomes markup or code.
TEST(HostPageTest, TheEnginesTextAndTheAddressStayText) {
  const Url address = *Url::parse("https://app.example/</script>?q='x'");
  for (const Language language : {Language::English, Language::SimplifiedChinese}) {
    const std::string page =
        hostPageHtml({HostPageReason::Unreachable, "Error resolving <b>\"app.example\"</b> & more", seconds(8)}, address,
                     language);
    EXPECT_NE(page.find("Error resolving &lt;b&gt;&quot;app.example&quot;&lt;/b&gt; &amp; more"), std::string::npos)
        << page;
    // The address cannot end the script it stands in.
    EXPECT_EQ(page.find("</script>?q"), std::string::npos) << page;
  }
}

TEST(HostPageWordsTest, ChineseForEveryChineseLocaleEnglishForTheRest) {
  const struct {
    const char* locale;
    Language language;
  } cases[] = {
      {"zh-CN", Language::SimplifiedChinese}, {"zh_CN.UTF-8", Language::SimplifiedChinese},
      {"zh-TW", Language::SimplifiedChinese}, {"zh-Hant-HK", Language::SimplifiedChinese},
      {"zh", Language::SimplifiedChinese},    {"ZH-cn", Language::SimplifiedChinese},
      {"zh@latin", Language::SimplifiedChinese}, {"en-US", Language::English},
      {"en_GB.UTF-8", Language::English},     {"C", Language::English},
      {"", Language::English},                {"zha", Language::English},
      {"de-DE", Language::English},           {"ja-JP", Language::English},
  };
  for (const auto& c : cases) EXPECT_EQ(languageOfLocale(c.locale), c.language) << c.locale;
}

TEST(HostPageWordsTest, EveryReasonHasItsWordsInBothLanguagesWithTheProductsName) {
  for (const HostPageReason reason : {HostPageReason::EngineEndedRepeatedly, HostPageReason::Unreachable,
                                      HostPageReason::OtherSiteUnreachable, HostPageReason::EngineNotStarted}) {
    const HostPageWords english = hostPageWords(reason, Language::English);
    const HostPageWords chinese = hostPageWords(reason, Language::SimplifiedChinese);
    for (const auto& words : {english, chinese}) {
      EXPECT_FALSE(words.headline.empty() || words.advice.empty() || words.button.empty());
    }
    EXPECT_NE(english.headline, chinese.headline);
    EXPECT_NE(english.button, chinese.button);
    // Each piece of Chinese advice asks politely (请).
    EXPECT_NE(std::string(chinese.advice).find("\xE8\xAF\xB7"), std::string::npos) << chinese.advice;  // 请
  }
  EXPECT_NE(std::string(hostPageWords(HostPageReason::Unreachable, Language::SimplifiedChinese).headline)
                .find("QOVIN智能助手"),
            std::string::npos);
}

}  // namespace
}  // namespace qovin
