// A page that holds the window's close keeps that right only while it is
// alive: the host asks it to run a trivial script, and a page that has not
// within the wait (an endless script) no longer holds the close; one the
// engine reports unresponsive loses it at once, until it shows a sign of
// life again.
#include <chrono>
#include <cctype>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "web_view_host_fixture.h"

namespace qovin::win32 {
namespace {

using namespace std::chrono_literals;
using namespace webview2;

constexpr std::chrono::milliseconds kWait{400};

struct HeldClose {
  const char* page;
  void (*before)(test::ScriptedEngine&);
  bool closedAtOnce;
  bool closedAfterTheWait;
};

const HeldClose kHeldCloses[] = {
    // Alive and answering: the page keeps the window open as it asked.
    {"alive", [](test::ScriptedEngine&) {}, false, false},
    // In an endless script the engine has not called unresponsive yet: the
    // trivial script never runs, and the wait ends the hold.
    {"hung, not yet reported", [](test::ScriptedEngine& e) { e.hangPage(); }, false, true},
    // Reported unresponsive: the close goes ahead at once.
    {"hung and reported",
     [](test::ScriptedEngine& e) {
       e.hangPage();
       (void)e.raiseProcessFailed(kRenderProcessUnresponsive);
     },
     true, true},
    // Reported, then it answered with a message: alive again, it holds.
    {"reported, then alive",
     [](test::ScriptedEngine& e) {
       (void)e.raiseProcessFailed(kRenderProcessUnresponsive);
       (void)e.postWebMessage(L"{}", L"https://app.ai-qovin.com/");
     },
     false, false},
};

class HungPageCloseTest : public test::WebViewHostTest, public ::testing::WithParamInterface<HeldClose> {
 protected:
  void SetUp() override {
    // Reports come far apart here: only the case's own count.
    engine.unresponsiveEvery = 60000;
    ASSERT_NO_FATAL_FAILURE(open(pendingFor("https://app.ai-qovin.com/")));
    engine.settle();
    // The page listens for the close and holds it.
    listener.keepOpen = true;
    window->state()->hungPageCloseWait = kWait;
    hwnd = window->hwnd();
  }

  void TearDown() override {
    engine.pageAnswers();
    window.reset();
    engine.settle();
    EXPECT_EQ(engine.leaks(), std::vector<std::string>{});
  }

  static void pumpFor(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      test::pumpMessages();
      std::this_thread::sleep_for(5ms);
    }
  }

  HWND hwnd = nullptr;
};

TEST_P(HungPageCloseTest, AHeldCloseGoesAheadOnlyWhenThePageDoesNotAnswer) {
  const HeldClose& c = GetParam();
  c.before(engine);
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  test::pumpMessages();
  EXPECT_EQ(!IsWindow(hwnd), c.closedAtOnce);
  if (IsWindow(hwnd)) {
    // A second request while the first waits does not start the wait over.
    pumpFor(kWait / 2);
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
    test::pumpMessages();
    EXPECT_TRUE(IsWindow(hwnd));
    pumpFor(kWait / 2 + 250ms);
  }
  EXPECT_EQ(!IsWindow(hwnd), c.closedAfterTheWait);
  ASSERT_FALSE(listener.events.empty());
  EXPECT_EQ(listener.events.back() == "main:destroyed", c.closedAfterTheWait);
}

INSTANTIATE_TEST_SUITE_P(EachPage, HungPageCloseTest, ::testing::ValuesIn(kHeldCloses),
                         [](const ::testing::TestParamInfo<HeldClose>& info) {
                           std::string name;
                           for (const char* c = info.param.page; *c != '\0'; ++c) {
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           }
                           return name;
                         });

}  // namespace
}  // namespace qovin::win32
