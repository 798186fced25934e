// Starting the engine on a runtime that fails as runtimes do: its browser
// process can end at any point of the start (every wait ends, and the window
// shows why with "Try again" instead of staying blank), a creation that fails
// is tried again from a new environment (never after ERROR_INVALID_STATE),
// and a start after the browser process ended waits for it to let go of the
// data folder first.
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "web_view_host_fixture.h"
#include "window/win32/webview2/web_view_host.h"
#include "window/win32/wide_text.h"

namespace qovin::win32 {
namespace {

using namespace webview2;

constexpr const char* kApplication = "https://app.ai-qovin.com/";

class EngineStartTest : public test::WebViewHostTest {
 protected:
  void TearDown() override {
    window.reset();
    for (test::ScriptedEngine* each : {&engine, &next}) {
      each->settle();
      EXPECT_EQ(each->leaks(), std::vector<std::string>{});
    }
  }

  static long count(const test::ScriptedEngine& e, const std::string& call) {
    return std::count(e.log.begin(), e.log.end(), call);
  }
  static bool loaded(const test::ScriptedEngine& e) {
    return count(e, std::string("view.Navigate(") + kApplication + ")") > 0;
  }
  HWND tryAgainButton() const { return FindWindowExW(window->hwnd(), nullptr, L"Button", L"Try again"); }
  std::string nativePageText() const {
    HWND text = FindWindowExW(window->hwnd(), nullptr, L"Static", nullptr);
    wchar_t buffer[1024] = {};
    if (text != nullptr) GetWindowTextW(text, buffer, 1024);
    return toUtf8(buffer);
  }

  // The browser process after the first.
  test::ScriptedEngine next;
};

// Where the start stands when the process ends: the controller asked for,
// the first or the second document script asked for. Nothing it asked for
// completes any more; only the end itself tells.
enum class Stage { Controller, FirstScript, SecondScript };

class BrowserEndDuringStart : public EngineStartTest, public ::testing::WithParamInterface<Stage> {};

TEST_P(BrowserEndDuringStart, EndsTheWaitAndShowsWhyWithTryAgain) {
  int scripts = 0;
  const auto end = [this] { engine.raiseLater([this] { (void)engine.raiseBrowserProcessExited(); }); };
  switch (GetParam()) {
    case Stage::Controller: engine.onControllerRequested = [&](HWND) { end(); }; break;
    case Stage::FirstScript: engine.onScriptAdded = [&] { if (++scripts == 1) end(); }; break;
    case Stage::SecondScript: engine.onScriptAdded = [&] { if (++scripts == 2) end(); }; break;
  }
  startEnvironment = test::inTurn({&engine, &next});
  auto host = start(pendingFor(kApplication));
  // The window stays, with the reason and the user's way out.
  ASSERT_TRUE(host.ok()) << host.error().describe();
  window->setContent(std::move(host).value());
  EXPECT_TRUE(IsWindow(window->hwnd()));
  EXPECT_FALSE(loaded(engine));
  ASSERT_NE(tryAgainButton(), nullptr);
  EXPECT_NE(nativePageText().find("the engine's browser process ended"), std::string::npos) << nativePageText();
  engine.settle();
  EXPECT_EQ(engine.leaks(), std::vector<std::string>{});
  // "Try again" starts the next browser process.
  SendMessageW(tryAgainButton(), BM_CLICK, 0, 0);
  test::pumpMessages();
  next.settle();
  EXPECT_TRUE(loaded(next));
  EXPECT_EQ(tryAgainButton(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(EveryWait, BrowserEndDuringStart,
                         ::testing::Values(Stage::Controller, Stage::FirstScript, Stage::SecondScript));

TEST_F(EngineStartTest, AFailedCreationIsTriedAgainFromANewEnvironmentButNotAfterInvalidState) {
  struct Case {
    const char* what;
    std::deque<HRESULT> environments, controllers;
    long environmentsCreated;
    const char* failure;  // the fatal report's start; null: it starts
  };
  const HRESULT uninstalled = HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED);
  const HRESULT invalidState = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  constexpr const char* kController = "failed to create the WebView2 controller: ";
  constexpr const char* kEnvironment = "failed to create the WebView2 environment: ";
  const Case cases[] = {
      {"controller fails once", {}, {uninstalled}, 2, nullptr},
      {"environment fails twice", {E_FAIL, E_FAIL}, {}, 3, nullptr},
      {"environment, then controller", {E_FAIL}, {uninstalled}, 3, nullptr},
      {"every attempt fails", {}, {E_FAIL, E_FAIL, E_FAIL}, kStartAttempts, kController},
      {"controller in an invalid state", {}, {invalidState}, 1, kController},
      {"environment in an invalid state", {invalidState}, {}, 1, kEnvironment},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine.environmentResults = c.environments;
    engine.controllerResults = c.controllers;
    auto host = start(pendingFor(kApplication));
    engine.settle();
    EXPECT_EQ(count(engine, "loader.createEnvironment"), c.environmentsCreated);
    EXPECT_EQ(host.ok(), c.failure == nullptr);
    EXPECT_EQ(loaded(engine), c.failure == nullptr);
    // The first start's fatal report (exit 101) names the last failure.
    if (c.failure != nullptr && !host.ok()) {
      EXPECT_EQ(host.error().describe().rfind(c.failure, 0), 0u) << host.error().describe();
    }
    host = Error("dropped");
    window.reset();
    engine.settle();
    EXPECT_EQ(engine.leaks(), std::vector<std::string>{});
  }
}

// After the browser process ended, the new one starts only once the old one
// has let go of the data folder (its BrowserProcessExited), which comes a few
// messages after ProcessFailed.
TEST_F(EngineStartTest, ARestartWaitsForTheEndedBrowserProcessToLetGo) {
  startEnvironment = test::inTurn({&engine, &next});
  ASSERT_NO_FATAL_FAILURE(open(pendingFor(kApplication)));
  engine.settle();
  engine.exitRounds = 5;
  bool exitedFirst = false;
  next.onEnvironmentRequested = [&] { exitedFirst = engine.browserProcessExitRaised(); };
  ASSERT_EQ(engine.raiseBrowserProcessExited(), S_OK);
  test::pumpMessages();
  next.settle();
  EXPECT_TRUE(loaded(next));
  EXPECT_TRUE(exitedFirst);
  EXPECT_EQ(engine.leaks(), std::vector<std::string>{});
}

}  // namespace
}  // namespace qovin::win32
