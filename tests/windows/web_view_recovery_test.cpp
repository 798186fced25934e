// The page comes back on the scripted engine: each process failure kind gets
// its reaction (an unresponsive page none), a loop of ends gets the host's
// page until the user's own "Try again" brings the application back, and a
// failed top-level load gets the host's page with the reason (the
// application's with a retry that waits longer each time). After the
// browser process ends, a new engine set up as the first starts in the same
// window; a loop of such ends, or a new engine that cannot start, gets the
// host's words drawn by the window with "Try again".
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "web_view_host_fixture.h"
#include "window/win32/webview2/web_view_host.h"
#include "window/win32/wide_text.h"

namespace qovin::win32 {
namespace {

using namespace webview2;
using test::WebViewHostTest;

constexpr const char* kApplication = "https://app.ai-qovin.com/";

class WebViewRecoveryTest : public WebViewHostTest {
 protected:
  void SetUp() override { ASSERT_NO_FATAL_FAILURE(open(pendingFor(kApplication))); }

  void TearDown() override {
    window.reset();
    engine.settle();
    EXPECT_EQ(engine.leaks(), std::vector<std::string>{});
  }

  // The pages the host loaded as text since the log was last cleared.
  std::vector<std::string> hostPages() const {
    std::vector<std::string> pages;
    for (const auto& call : engine.log) {
      if (call.rfind("view.NavigateToString(", 0) == 0) pages.push_back(call);
    }
    return pages;
  }

  std::uint64_t documentNumber() const { return window->shownDocument().number; }

  // Runs the thread's messages for `span`.
  static void pumpFor(std::chrono::milliseconds span) {
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end) {
      test::pumpMessages();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
};

TEST_F(WebViewRecoveryTest, EachProcessFailureKindGetsItsReaction) {
  struct Case {
    ProcessFailedKind kind;
    bool documentLost;
    bool reloads;
  };
  // The top document's render process: its document is gone, the content
  // address loads again. The browser process: the document is gone, and the
  // view with it (a new engine starts once the notification has returned:
  // BrowserProcessEndTest). A render process that stops answering, and
  // anything the runtime starts again itself, with the top document still
  // there: nothing.
  const Case cases[] = {
      {kRenderProcessExited, true, true},          {kRenderProcessUnresponsive, false, false},
      {kFrameRenderProcessExited, false, false},   {kUtilityProcessExited, false, false},
      {kSandboxHelperProcessExited, false, false}, {kGpuProcessExited, false, false},
      {kPpapiPluginProcessExited, false, false},   {kPpapiBrokerProcessExited, false, false},
      {kUnknownProcessExited, false, false},       {kBrowserProcessExited, true, false},
  };
  for (const Case& c : cases) {
    engine.log.clear();
    const std::uint64_t before = documentNumber();
    ASSERT_EQ(engine.raiseProcessFailed(c.kind), S_OK) << c.kind;
    const std::vector<std::string> reload{std::string("view.Navigate(") + kApplication + ")"};
    EXPECT_EQ(engine.log, c.reloads ? reload : std::vector<std::string>{}) << "kind " << c.kind;
    // The lost document's state ends at once, before any new one starts.
    EXPECT_EQ(documentNumber(), c.documentLost ? before + 1 : before) << "kind " << c.kind;
  }
}

TEST_F(WebViewRecoveryTest, AfterALoopOfEndsOnlyTheUsersOwnTryAgainBringsTheApplicationBack) {
  const std::string reload = std::string("view.Navigate(") + kApplication + ")";
  const std::wstring application = L"https://app.ai-qovin.com/";
  struct Step {
    const char* what;
    std::function<void()> act;
    int reloads;    // view.Navigate of the application right after
    int pagesNow;   // host pages right after
    int pagesLate;  // host pages after the host page's delay
  };
  const auto end = [&] { ASSERT_EQ(engine.raiseProcessFailed(kRenderProcessExited), S_OK); };
  const auto userClicks = [&] { ASSERT_TRUE(engine.navigate(application, true)); };
  const auto commits = [&] { ASSERT_EQ(engine.completeNavigation(true, kWebErrorUnknown, 200), S_OK); };
  const Step steps[] = {
      {"first end", end, 1, 0, 0},
      {"second end", end, 1, 0, 0},
      {"third end within a minute", end, 0, 1, 1},
      // The host page's own process ends (every web process dying): the
      // host page again, after a delay, never the application.
      {"host page's process ends", end, 0, 0, 1},
      // The host's own load is reported user-initiated by the runtime; only
      // the user's click on the host page counts, and only once it commits.
      {"the user's click, then an end before its commit", [&] { userClicks(); end(); }, 0, 0, 1},
      {"the user's click commits", [&] { userClicks(); commits(); }, 0, 0, 0},
      {"an end after that", end, 1, 0, 0},
  };
  for (const Step& step : steps) {
    engine.log.clear();
    step.act();
    EXPECT_EQ(std::count(engine.log.begin(), engine.log.end(), reload), step.reloads) << step.what;
    EXPECT_EQ(hostPages().size(), static_cast<std::size_t>(step.pagesNow)) << step.what;
    if (step.pagesLate > step.pagesNow) pumpFor(std::chrono::milliseconds(2300));
    EXPECT_EQ(hostPages().size(), static_cast<std::size_t>(step.pagesLate)) << step.what;
    EXPECT_EQ(std::count(engine.log.begin(), engine.log.end(), reload), step.reloads) << step.what;
    for (const auto& page : hostPages()) {
      EXPECT_NE(page.find("stopped showing the assistant"), std::string::npos) << page;
      EXPECT_NE(page.find("var address=\"https://app.ai-qovin.com/\""), std::string::npos) << page;
      // No retry by itself: only the user's "Try again".
      EXPECT_EQ(page.find("setTimeout"), std::string::npos) << page;
    }
  }
}

TEST_F(WebViewRecoveryTest, AnUnresponsivePageRepeatedlyReportedKeepsItsDocument) {
  // The runtime repeats the report every few seconds while a long script
  // runs; here every 20 ms for half a second.
  engine.unresponsiveEvery = 20;
  const std::uint64_t before = documentNumber();
  engine.log.clear();
  engine.hangPage();
  pumpFor(std::chrono::milliseconds(500));
  EXPECT_GE(engine.unresponsiveReports(), 10);
  engine.pageAnswers();
  engine.settle();
  EXPECT_EQ(engine.log, std::vector<std::string>{});
  EXPECT_EQ(documentNumber(), before);
  // The same page, still counted as alive: a real end is the first end.
  ASSERT_EQ(engine.raiseProcessFailed(kRenderProcessExited), S_OK);
  EXPECT_EQ(engine.log, std::vector<std::string>{std::string("view.Navigate(") + kApplication + ")"});
}

TEST_F(WebViewRecoveryTest, OnlyAFailedTopLevelLoadTheServerNeverAnsweredShowsTheHostPage) {
  struct Case {
    const wchar_t* url;
    bool success;
    WebErrorStatus status;
    std::optional<int> httpStatus;  // nothing: an older runtime's arguments
    const char* reason;             // nothing expected when null
    bool application = true;        // the page of an application's load
  };
  const Case cases[] = {
      {L"https://app.ai-qovin.com/chat", false, kWebErrorHostNameNotResolved, 0, "server name could not be found"},
      {L"https://app.ai-qovin.com/", false, kWebErrorDisconnected, std::nullopt, "lost its network connection"},
      {L"https://app.ai-qovin.com/", false, kWebErrorCannotConnect, 0, "could not be reached"},
      {L"https://app.ai-qovin.com/", false, kWebErrorCertificateExpired, 0, "certificate is not valid"},
      {L"https://app.ai-qovin.com/", false, kWebErrorTimeout, 0, "took too long"},
      // Cancelled by the host or by a newer navigation.
      {L"https://app.ai-qovin.com/", false, kWebErrorOperationCanceled, 0, nullptr},
      // The server answered: its page stays, whatever the status.
      {L"https://app.ai-qovin.com/", false, kWebErrorUnknown, 404, nullptr},
      {L"https://app.ai-qovin.com/", false, kWebErrorConnectionAborted, 200, nullptr},
      {L"https://app.ai-qovin.com/", false, kWebErrorValidAuthenticationCredentialsRequired, std::nullopt, nullptr},
      // Another site's failure: the way back to the assistant, no retry.
      {L"https://elsewhere.example/sign-in", false, kWebErrorHostNameNotResolved, 0, "server name could not be found",
       false},
      {L"https://elsewhere.example/", false, kWebErrorOperationCanceled, 0, nullptr},
      // The host's own page never replaces itself.
      {L"about:blank", false, kWebErrorUnknown, 0, nullptr},
      {L"https://app.ai-qovin.com/", true, kWebErrorUnknown, 200, nullptr},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(engine.navigate(c.url));
    engine.log.clear();
    ASSERT_EQ(engine.completeNavigation(c.success, c.status, c.httpStatus), S_OK);
    const auto pages = hostPages();
    if (c.reason == nullptr) {
      EXPECT_EQ(pages, std::vector<std::string>{}) << "status " << c.status;
      continue;
    }
    ASSERT_EQ(pages.size(), 1u) << "status " << c.status;
    EXPECT_NE(pages[0].find(c.application ? "cannot reach the assistant" : "could not be loaded"), std::string::npos)
        << pages[0];
    EXPECT_NE(pages[0].find(c.application ? ">Try again<" : ">Back to the assistant<"), std::string::npos) << pages[0];
    EXPECT_EQ(pages[0].find("setTimeout") != std::string::npos, c.application) << pages[0];
    EXPECT_NE(pages[0].find(c.reason), std::string::npos) << pages[0];
    EXPECT_NE(pages[0].find("var address=\"https://app.ai-qovin.com/\""), std::string::npos) << pages[0];
  }
}

TEST_F(WebViewRecoveryTest, RetriesWaitLongerEachTimeAlsoAcrossAShortLivedLoadOfTheApplication) {
  // The wait each failure's page shows, or the step that comes between.
  struct Step {
    const wchar_t* url;
    bool success;
    const char* wait;  // the retry in the page shown, null when none is shown
  };
  const Step steps[] = {
      {L"https://app.ai-qovin.com/", false, "setTimeout(retry,2000)"},
      {L"https://app.ai-qovin.com/", false, "setTimeout(retry,4000)"},
      {L"https://elsewhere.example/", true, nullptr},  // another site's load resets nothing
      {L"https://app.ai-qovin.com/", false, "setTimeout(retry,8000)"},
      // The root page commits (from a cache, a CDN) and the next load fails
      // at once: the application did not stay up, so the waits go on growing
      // (they start over only after it stays up: the core's unit tests).
      {L"https://app.ai-qovin.com/", true, nullptr},
      {L"https://app.ai-qovin.com/login", false, "setTimeout(retry,16000)"},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(engine.navigate(step.url));
    engine.log.clear();
    ASSERT_EQ(engine.completeNavigation(step.success, kWebErrorServerUnreachable), S_OK);
    const auto pages = hostPages();
    if (step.wait == nullptr) {
      EXPECT_EQ(pages, std::vector<std::string>{});
      continue;
    }
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NE(pages[0].find(step.wait), std::string::npos) << pages[0];
  }
}

// One scripted engine per browser process: `engine` first, then `later`
// in turn. The window takes file drops and the view has settings beyond the
// defaults, so the new engine's setup has all of it to repeat.
class BrowserProcessEndTest : public WebViewHostTest {
 protected:
  void SetUp() override {
    startEnvironment = test::inTurn({&engine, &later[0], &later[1], &later[2], &later[3], &later[4]});
    PendingWindow pending = pendingFor(kApplication);
    pending.entry.fileDrop = true;
    pending.entry.theme = Theme::Dark;
    pending.entry.transparent = true;
    pending.entry.focused = true;
    ASSERT_NO_FATAL_FAILURE(open(pending));
    engine.settle();
  }

  void TearDown() override {
    window.reset();
    engine.settle();
    EXPECT_EQ(engine.leaks(), std::vector<std::string>{});
    for (test::ScriptedEngine& next : later) {
      next.settle();
      EXPECT_EQ(next.leaks(), std::vector<std::string>{});
    }
  }

  // The restart runs from the window's queue, after the notification.
  void runQueue() {
    test::pumpMessages();
    for (test::ScriptedEngine& next : later) next.settle();
  }

  HWND tryAgainButton() const { return FindWindowExW(window->hwnd(), nullptr, L"Button", L"Try again"); }

  std::string nativePageText() const {
    HWND text = FindWindowExW(window->hwnd(), nullptr, L"Static", nullptr);
    if (text == nullptr) return {};
    wchar_t buffer[1024] = {};
    GetWindowTextW(text, buffer, 1024);
    return toUtf8(buffer);
  }

  static bool loaded(const test::ScriptedEngine& e) {
    return std::find(e.log.begin(), e.log.end(), std::string("view.Navigate(") + kApplication + ")") != e.log.end();
  }

  std::uint64_t documentNumber() const { return window->shownDocument().number; }

  test::ScriptedEngine later[5];
};

TEST_F(BrowserProcessEndTest, ANewEngineSetUpAsTheFirstStartsInTheSameWindowAndTheFirstIsLetGo) {
  const std::vector<std::string> firstSetup = engine.log;
  ASSERT_TRUE(loaded(engine));
  const std::uint64_t before = documentNumber();
  engine.log.clear();
  ASSERT_EQ(engine.raiseBrowserProcessExited(), S_OK);
  // The lost document's state ends at once; nothing goes inside the
  // notification itself.
  EXPECT_EQ(documentNumber(), before + 1);
  EXPECT_EQ(engine.log, std::vector<std::string>{"browser process exited"});
  EXPECT_EQ(later[0].log, std::vector<std::string>{});

  runQueue();
  // The first engine: every registration taken back with its token, the
  // controller closed, every reference it handed out dropped.
  EXPECT_EQ(engine.leaks(), std::vector<std::string>{});
  EXPECT_NE(std::find(engine.log.begin(), engine.log.end(), "controller.Close"), engine.log.end())
      << ::testing::PrintToString(engine.log);
  // The second: the same calls with the same values in the same order (data
  // folder, options, settings, scripts, handlers, host mapping, the content
  // address, size, visibility, focus), in the same window.
  EXPECT_EQ(later[0].log, firstSetup);
  EXPECT_EQ(later[0].dataFolder, engine.dataFolder);
  EXPECT_EQ(later[0].language, engine.language);
  EXPECT_EQ(later[0].arguments, engine.arguments);
  EXPECT_NE(later[0].arguments.find("--disable-features="), std::string::npos) << later[0].arguments;
  EXPECT_EQ(later[0].parent, window->hwnd());
  EXPECT_EQ(later[1].log, std::vector<std::string>{});
  // File drops are the host's on the new engine's page window too.
  ASSERT_EQ(later[0].childWindows.size(), 1u);
  IDropTarget* target = test::ScriptedEngine::registeredDropTarget(later[0].childWindows[0]);
  EXPECT_NE(target, nullptr);
  EXPECT_NE(target, later[0].dropTarget.as<IDropTarget>());
  // The new view is the window's: its page's messages arrive.
  ASSERT_EQ(later[0].postWebMessage(L"hello again", L"https://app.ai-qovin.com/"), S_OK);
  EXPECT_EQ(listener.messages, std::vector<std::string>{"main:hello again"});
  EXPECT_EQ(tryAgainButton(), nullptr);
}

TEST_F(BrowserProcessEndTest, EndsInALoopShowTheHostsWordsUntilTheUserTriesAgain) {
  test::ScriptedEngine* dying[] = {&engine, &later[0], &later[1]};
  for (int end = 0; end < CrashGuard::kLimit; ++end) {
    ASSERT_EQ(dying[end]->raiseBrowserProcessExited(), S_OK);
    runQueue();
    EXPECT_EQ(dying[end]->leaks(), std::vector<std::string>{}) << "end " << end;
  }
  EXPECT_TRUE(loaded(later[0]));
  EXPECT_TRUE(loaded(later[1]));
  // The third end within a minute starts no engine: the window shows why.
  EXPECT_EQ(later[2].log, std::vector<std::string>{});
  ASSERT_NE(tryAgainButton(), nullptr);
  EXPECT_NE(nativePageText().find("ended several times in a row"), std::string::npos) << nativePageText();
  // The keyboard reaches the button once the window has the focus.
  SetFocus(nullptr);
  SetFocus(window->hwnd());
  EXPECT_EQ(GetFocus(), tryAgainButton());

  // Only the user starts it again. Once the application that start brings
  // commits, the count starts afresh (the runtime calls the host's own load
  // user-initiated, which changes nothing): two more ends start two more
  // engines.
  SendMessageW(tryAgainButton(), BM_CLICK, 0, 0);
  runQueue();
  EXPECT_TRUE(loaded(later[2]));
  EXPECT_EQ(tryAgainButton(), nullptr);
  EXPECT_EQ(nativePageText(), "");
  ASSERT_TRUE(later[2].navigate(L"https://app.ai-qovin.com/", true));
  ASSERT_EQ(later[2].completeNavigation(true, kWebErrorUnknown, 200), S_OK);
  for (test::ScriptedEngine* ending : {&later[2], &later[3]}) {
    ASSERT_EQ(ending->raiseBrowserProcessExited(), S_OK);
    runQueue();
  }
  EXPECT_TRUE(loaded(later[3]));
  EXPECT_TRUE(loaded(later[4]));
  EXPECT_EQ(tryAgainButton(), nullptr);
}

TEST_F(BrowserProcessEndTest, ANewEngineThatCannotStartLeavesTheWindowWithTheReasonAndTryAgain) {
  // Each attempt fails at another step, for good (no new environment would
  // do better: the loader's refusal, ERROR_INVALID_STATE, a refused script);
  // "Try again" makes the next one.
  struct Case {
    const char* step;
    void (*fail)(test::ScriptedEngine&);
    const char* reason;
  };
  const Case cases[] = {
      {"loader", [](test::ScriptedEngine& e) { e.startResult = E_FAIL; },
       "failed to create the WebView2 environment: "},
      {"environment", [](test::ScriptedEngine& e) { e.environmentResult = HRESULT_FROM_WIN32(ERROR_INVALID_STATE); },
       "failed to create the WebView2 environment: "},
      {"controller", [](test::ScriptedEngine& e) { e.controllerResult = HRESULT_FROM_WIN32(ERROR_INVALID_STATE); },
       "failed to create the WebView2 controller: "},
      {"scripts", [](test::ScriptedEngine& e) { e.addScriptCompletion = E_OUTOFMEMORY; },
       "failed to add an initialization script: "},
  };
  const HRESULT codes[] = {E_FAIL, HRESULT_FROM_WIN32(ERROR_INVALID_STATE), HRESULT_FROM_WIN32(ERROR_INVALID_STATE),
                           E_OUTOFMEMORY};
  ASSERT_EQ(engine.raiseBrowserProcessExited(), S_OK);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    c.fail(later[i]);
    if (i == 0) {
      runQueue();
    } else {
      ASSERT_NE(tryAgainButton(), nullptr) << c.step;
      SendMessageW(tryAgainButton(), BM_CLICK, 0, 0);
      runQueue();
    }
    EXPECT_TRUE(IsWindow(window->hwnd())) << c.step;
    EXPECT_FALSE(loaded(later[i])) << c.step;
    // What the failed attempt made is let go of at once.
    EXPECT_EQ(later[i].leaks(), std::vector<std::string>{}) << c.step;
    ASSERT_NE(tryAgainButton(), nullptr) << c.step;
    const std::string text = nativePageText();
    EXPECT_NE(text.find("could not start the assistant's view again"), std::string::npos) << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << c.step << ": " << text;
    char code[32];
    std::snprintf(code, sizeof(code), "(HRESULT 0x%08lX)", static_cast<unsigned long>(codes[i]));
    EXPECT_NE(text.find(code), std::string::npos) << c.step << ": " << text;
  }
  SendMessageW(tryAgainButton(), BM_CLICK, 0, 0);
  runQueue();
  EXPECT_TRUE(loaded(later[4]));
  EXPECT_EQ(tryAgainButton(), nullptr);
}

}  // namespace
}  // namespace qovin::win32
