// The whole program on the Win32 backend: the real Application, window and
// web-view host, with the scripted engine in place of the runtime. A page
// text goes in through the engine's message event and its answer comes back
// as the script the engine is asked to run; window events reach the page; a
// closed window ends the loop with status 0, also while the engine starts.
#include <chrono>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/build_app_context.h"
#include "bridge/event_scripts.h"
#include "scripted_engine.h"
#include "test_support.h"
#include "window/win32/win32_platform.h"
#include "window/win32/win32_window.h"

namespace qovin::win32 {
namespace {

using namespace std::chrono_literals;

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto created = Win32Platform::create();
    ASSERT_TRUE(created.ok()) << created.error().describe();
    platform = std::move(created).value();
    platform->setEnvironmentFactory(engine.factory());
  }

  void start() {
    auto context = buildAppContext();
    ASSERT_TRUE(context.ok()) << context.error().describe();
    auto started = Application::start(*platform, std::move(context).value());
    ASSERT_TRUE(started.ok()) << started.error().describe();
    app = std::move(started).value();
    auto* window = dynamic_cast<Win32Window*>(app->windows().find("main"));
    ASSERT_NE(window, nullptr);
    hwnd = window->hwnd();
  }

  // Runs the thread's messages until `done` holds or `limit` passes.
  bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      test::pumpMessages();
      std::this_thread::sleep_for(1ms);
    }
    return true;
  }

  // The scripts that ran in the page since the last call (where their origin
  // test let them).
  std::vector<std::string> takeScripts() {
    engine.executedScripts.clear();
    return std::exchange(engine.ranScripts, {});
  }

  // Once the application is gone and the engine's last completions have
  // run, every object the engine handed out is back to its own reference
  // (the second engine's too, when a browser process ended).
  void expectEverythingReleased() {
    app.reset();
    for (test::ScriptedEngine* each : {&engine, &second}) {
      each->settle();
      EXPECT_EQ(each->leaks(), std::vector<std::string>{});
    }
  }

  // Runs the loop until `e` was told to load the application.
  bool pumpUntilLoaded(const test::ScriptedEngine& e) {
    return pumpUntil([&] {
      return std::find(e.log.begin(), e.log.end(), "view.Navigate(https://app.ai-qovin.com/)") != e.log.end();
    });
  }

  // The event loop's status; a loop still running after ten seconds is
  // ended with 99 so a fault fails the test instead of hanging it.
  int runLoop() {
    std::promise<void> ended;
    std::thread watchdog([this, finished = ended.get_future()] {
      if (finished.wait_for(10s) == std::future_status::timeout) platform->requestExit(99);
    });
    const int status = app->run();
    ended.set_value();
    watchdog.join();
    return status;
  }

  test::ScriptedEngine engine;
  // The engine of the browser process started after the first one ended.
  test::ScriptedEngine second;
  std::unique_ptr<Win32Platform> platform;
  std::unique_ptr<Application> app;
  HWND hwnd = nullptr;
};

std::string replyScript(int callback, const std::string& json) {
  return "(function(){var cb=window[\"_" + std::to_string(callback) + "\"];if(cb){cb(" + json +
         ")}else{console.warn(\"[QOVIN] No callback with id " + std::to_string(callback) +
         " exists in this page; the page was probably reloaded while the host was still working on an "
         "asynchronous call.\")}})()";
}

TEST_F(ApplicationTest, APageCallIsAnsweredAndWindowEventsReachThePageUntilTheWindowCloses) {
  ASSERT_NO_FATAL_FAILURE(start());
  engine.settle();
  ASSERT_NE(engine.messages.get(), nullptr) << "the host never listened for page messages";
  EXPECT_NE(std::find(engine.log.begin(), engine.log.end(), "view.Navigate(https://app.ai-qovin.com/)"),
            engine.log.end())
      << ::testing::PrintToString(engine.log);
  const std::wstring page = L"https://app.ai-qovin.com/index.html";
  engine.source = page;
  ASSERT_EQ(engine.postWebMessage(LR"({"cmd":"__initialized","url":"https://app.ai-qovin.com/index.html","callback":1,"error":2})", page), S_OK);
  takeScripts();

  // The own command, on a pool thread and back: exactly the reply script.
  ASSERT_EQ(engine.postWebMessage(LR"({"cmd":"greet","name":"Wine 世界","callback":11,"error":12})", page), S_OK);
  ASSERT_TRUE(pumpUntil([&] { return !engine.executedScripts.empty(); }));
  EXPECT_EQ(takeScripts(),
            std::vector<std::string>{replyScript(11, R"("Hello, Wine 世界! You've been greeted from C++!")")});

  // A foreign document's call is refused, whatever the view shows. The
  // refusal is made for that document: the application's page never runs it.
  ASSERT_EQ(engine.postWebMessage(LR"({"cmd":"greet","name":"x","callback":13,"error":14})", L"https://evil.example/"),
            S_OK);
  ASSERT_TRUE(pumpUntil([&] { return !engine.executedScripts.empty(); }));
  ASSERT_EQ(engine.executedScripts.size(), 1u);
  EXPECT_NE(engine.executedScripts[0].find(replyScript(
                14, R"("Scope not defined for window `main` and URL `https://evil.example/`. See https://docs.ai-qovin.com/host/configuration#security.remoteAccess and https://docs.ai-qovin.com/host/security#remote-pages")")),
            std::string::npos)
      << engine.executedScripts[0];
  EXPECT_EQ(takeScripts(), std::vector<std::string>{});

  // The page listens to resizes: its record goes into the page, then the
  // listener's identifier comes back.
  ASSERT_EQ(engine.postWebMessage(
                LR"({"cmd":"host","__hostModule":"Event","message":{"cmd":"listen","event":"host://resize","windowLabel":null,"handler":77},"callback":21,"error":22})",
                page),
            S_OK);
  ASSERT_TRUE(pumpUntil([&] { return engine.executedScripts.size() >= 2; }));
  auto scripts = takeScripts();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_NE(scripts[0].find(app->eventPageNames().listenerStore), std::string::npos) << scripts[0];
  EXPECT_NE(scripts[0].find("window[\"_77\"]"), std::string::npos) << scripts[0];
  EXPECT_EQ(scripts[1].rfind("(function(){var cb=window[\"_21\"];if(cb){cb(", 0), 0u) << scripts[1];

  SetWindowPos(hwnd, nullptr, 0, 0, 800, 600, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT client{};
  GetClientRect(hwnd, &client);
  const std::string size =
      "{\"width\":" + std::to_string(client.right) + ",\"height\":" + std::to_string(client.bottom) + "}";
  ASSERT_TRUE(pumpUntil([&] { return !engine.executedScripts.empty(); }));
  scripts = takeScripts();
  EXPECT_NE(std::find(scripts.begin(), scripts.end(),
                      buildDeliveryScript(app->eventPageNames(), "\"host://resize\"", "\"main\"", size)),
            scripts.end())
      << ::testing::PrintToString(scripts);

  // The user closes the window: nothing holds it, the loop ends with 0.
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(runLoop(), 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_NE(std::find(engine.log.begin(), engine.log.end(), "controller.Close"), engine.log.end());
  expectEverythingReleased();
}

TEST_F(ApplicationTest, AListenWhoseRecordCannotReachThePageIsRefusedAndRecordsNothing) {
  ASSERT_NO_FATAL_FAILURE(start());
  engine.settle();
  const std::wstring page = L"https://app.ai-qovin.com/index.html";
  engine.source = page;
  ASSERT_EQ(engine.postWebMessage(LR"({"cmd":"__initialized","url":"https://app.ai-qovin.com/index.html","callback":1,"error":2})", page), S_OK);
  takeScripts();
  const std::string store = app->eventPageNames().listenerStore;
  engine.executeScriptResult = [store](const std::string& script) {
    return script.find(store) != std::string::npos ? E_OUTOFMEMORY : S_OK;
  };
  ASSERT_EQ(engine.postWebMessage(
                LR"({"cmd":"host","__hostModule":"Event","message":{"cmd":"listen","event":"host://resize","windowLabel":null,"handler":77},"callback":21,"error":22})",
                page),
            S_OK);
  ASSERT_TRUE(pumpUntil([&] { return !engine.executedScripts.empty(); }));
  auto scripts = takeScripts();
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_EQ(scripts[0].rfind("(function(){var cb=window[\"_22\"];if(cb){cb(\"failed to run a script: ", 0), 0u) << scripts[0];
  // Nothing was recorded: a resize reaches no listener.
  engine.executeScriptResult = nullptr;
  SetWindowPos(hwnd, nullptr, 0, 0, 810, 610, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  pumpUntil([] { return false; }, 300ms);
  for (const auto& script : takeScripts()) EXPECT_EQ(script.find("host://resize"), std::string::npos) << script;
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(runLoop(), 0);
  expectEverythingReleased();
}

// The identifier a listen answered, read from its reply script.
std::string answeredId(const std::vector<std::string>& scripts, int callback) {
  const std::string head = "(function(){var cb=window[\"_" + std::to_string(callback) + "\"];if(cb){cb(";
  for (const auto& script : scripts) {
    if (script.rfind(head, 0) == 0) return script.substr(head.size(), script.find(')', head.size()) - head.size());
  }
  return "";
}

// Page A holds the close, page B of the same site too, then the user goes
// back: with the back/forward cache off that is a new document of A, which
// listens again. The close request reaches the document shown and is held
// by it alone; once it lets go, the next close ends the program with 0. A
// page that repeats its page-load signal keeps its listeners.
TEST_F(ApplicationTest, TheCloseFollowsTheDocumentShownThroughBackAndForth) {
  ASSERT_NO_FATAL_FAILURE(start());
  engine.settle();
  ASSERT_NE(engine.messages.get(), nullptr) << "the host never listened for page messages";
  ASSERT_NE(engine.navigation.get(), nullptr) << "the host never saw navigations";
  int callback = 100;
  // One document: the engine navigates, the page signals and listens.
  const auto showAndListen = [&](const std::wstring& page) -> std::string {
    EXPECT_TRUE(engine.navigate(page));
    EXPECT_EQ(engine.postWebMessage(LR"({"cmd":"__initialized","callback":1,"error":2})", page), S_OK);
    callback += 2;
    const std::wstring listen =
        LR"({"cmd":"host","__hostModule":"Event","message":{"cmd":"listen","event":"host://close-requested","windowLabel":"main","handler":7},"callback":)" +
        std::to_wstring(callback) + LR"(,"error":)" + std::to_wstring(callback + 1) + L"}";
    EXPECT_EQ(engine.postWebMessage(listen, page), S_OK);
    EXPECT_TRUE(pumpUntil([&] { return engine.executedScripts.size() >= 2; }));
    return answeredId(takeScripts(), callback);
  };
  const std::wstring a = L"https://app.ai-qovin.com/a";
  ASSERT_NE(showAndListen(a), "");
  ASSERT_NE(showAndListen(L"https://app.ai-qovin.com/b"), "");
  const std::string shown = showAndListen(a);
  ASSERT_NE(shown, "");
  ASSERT_EQ(engine.postWebMessage(LR"({"cmd":"__initialized","callback":1,"error":2})", a), S_OK);

  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  ASSERT_TRUE(pumpUntil([&] { return !engine.executedScripts.empty(); }));
  EXPECT_TRUE(IsWindow(hwnd)) << "the document shown held the close, but the window closed";
  takeScripts();

  const std::wstring unlisten =
      LR"({"cmd":"host","__hostModule":"Event","message":{"cmd":"unlisten","event":"host://close-requested","eventId":)" +
      std::wstring(shown.begin(), shown.end()) + LR"(},"callback":201,"error":202})";
  ASSERT_EQ(engine.postWebMessage(unlisten, a), S_OK);
  ASSERT_TRUE(pumpUntil([&] { return engine.executedScripts.size() >= 2; }));
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(runLoop(), 0);
  EXPECT_FALSE(IsWindow(hwnd));
  expectEverythingReleased();
}

// The page holds the close, then the engine's process that held its
// document ends: the document is gone with everything it listened to, so the
// user's close while the page comes back (after the browser process, while
// the new engine starts) ends the program with 0. A render process that only
// stops answering keeps its document, but a page the engine reports
// unresponsive no longer holds the close: that close ends it with 0 too.
class ClosingAfterTheDocumentIsLost : public ApplicationTest,
                                      public ::testing::WithParamInterface<webview2::ProcessFailedKind> {};

TEST_P(ClosingAfterTheDocumentIsLost, EndsTheProgramWithZero) {
  platform->setEnvironmentFactory(test::inTurn({&engine, &second}));
  ASSERT_NO_FATAL_FAILURE(start());
  engine.settle();
  ASSERT_NE(engine.messages.get(), nullptr) << "the host never listened for page messages";
  const std::wstring page = L"https://app.ai-qovin.com/a";
  ASSERT_TRUE(engine.navigate(page));
  ASSERT_EQ(engine.postWebMessage(LR"({"cmd":"__initialized","callback":1,"error":2})", page), S_OK);
  ASSERT_EQ(engine.postWebMessage(
                LR"({"cmd":"host","__hostModule":"Event","message":{"cmd":"listen","event":"host://close-requested","windowLabel":"main","handler":7},"callback":31,"error":32})",
                page),
            S_OK);
  ASSERT_TRUE(pumpUntil([&] { return engine.executedScripts.size() >= 2; }));
  ASSERT_NE(answeredId(takeScripts(), 31), "");

  engine.log.clear();
  const bool browser = GetParam() == webview2::kBrowserProcessExited;
  ASSERT_EQ(browser ? engine.raiseBrowserProcessExited() : engine.raiseProcessFailed(GetParam()), S_OK);
  const std::vector<std::string> expected =
      browser                                             ? std::vector<std::string>{"browser process exited"}
      : GetParam() == webview2::kRenderProcessUnresponsive ? std::vector<std::string>{}
                                                          : std::vector<std::string>{"view.Navigate(https://app.ai-qovin.com/)"};
  EXPECT_EQ(engine.log, expected);
  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(runLoop(), 0);
  EXPECT_FALSE(IsWindow(hwnd));
  // The new engine was on its way when the window closed.
  EXPECT_EQ(second.log.empty(), !browser) << ::testing::PrintToString(second.log);
  expectEverythingReleased();
}

// The browser process ends: a new engine in the same window loads the
// application, and its page's calls are answered.
TEST_F(ApplicationTest, AfterTheBrowserProcessEndsTheApplicationComesBackInANewEngine) {
  platform->setEnvironmentFactory(test::inTurn({&engine, &second}));
  ASSERT_NO_FATAL_FAILURE(start());
  engine.settle();
  const std::wstring page = L"https://app.ai-qovin.com/index.html";
  engine.source = page;
  ASSERT_EQ(engine.postWebMessage(LR"({"cmd":"__initialized","url":"https://app.ai-qovin.com/index.html","callback":1,"error":2})", page), S_OK);
  ASSERT_EQ(engine.raiseBrowserProcessExited(), S_OK);
  ASSERT_TRUE(pumpUntilLoaded(second)) << ::testing::PrintToString(second.log);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(engine.leaks(), std::vector<std::string>{});

  // The new engine's page loads, signals and calls.
  second.source = page;
  ASSERT_TRUE(second.navigate(page));
  ASSERT_EQ(second.postWebMessage(LR"({"cmd":"__initialized","url":"https://app.ai-qovin.com/index.html","callback":1,"error":2})", page), S_OK);
  second.executedScripts.clear();
  second.ranScripts.clear();
  ASSERT_EQ(second.postWebMessage(LR"({"cmd":"greet","name":"Wine 世界","callback":41,"error":42})", page), S_OK);
  ASSERT_TRUE(pumpUntil([&] { return !second.executedScripts.empty(); }));
  EXPECT_EQ(second.ranScripts,
            std::vector<std::string>{replyScript(41, R"("Hello, Wine 世界! You've been greeted from C++!")")});

  PostMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_EQ(runLoop(), 0);
  EXPECT_FALSE(IsWindow(hwnd));
  expectEverythingReleased();
}

// Where the new engine's start stands when the user closes the window after
// the browser process ended: the completion asked for arrives after the
// window is gone, the start is done, or it failed and the window shows why.
enum class RestartStage { WaitingForEnvironment, WaitingForController, WaitingForScripts, Done, OnTheHostsOwnPage };

class ClosingDuringRestart : public ApplicationTest, public ::testing::WithParamInterface<RestartStage> {};

TEST_P(ClosingDuringRestart, EndsTheLoopWithZeroAndLeavesNothing) {
  const auto closeTheWindow = [this] { PostMessageW(hwnd, WM_CLOSE, 0, 0); };
  switch (GetParam()) {
    case RestartStage::WaitingForEnvironment: second.onEnvironmentRequested = closeTheWindow; break;
    case RestartStage::WaitingForController: second.onControllerRequested = [&](HWND) { closeTheWindow(); }; break;
    case RestartStage::WaitingForScripts: second.onScriptAdded = closeTheWindow; break;
    case RestartStage::Done: break;
    case RestartStage::OnTheHostsOwnPage: second.controllerResult = E_FAIL; break;
  }
  platform->setEnvironmentFactory(test::inTurn({&engine, &second}));
  ASSERT_NO_FATAL_FAILURE(start());
  engine.settle();
  ASSERT_EQ(engine.raiseBrowserProcessExited(), S_OK);
  if (GetParam() == RestartStage::Done) {
    ASSERT_TRUE(pumpUntilLoaded(second));
    closeTheWindow();
  } else if (GetParam() == RestartStage::OnTheHostsOwnPage) {
    ASSERT_TRUE(pumpUntil([&] { return FindWindowExW(hwnd, nullptr, L"Button", L"Try again") != nullptr; }));
    closeTheWindow();
  }
  EXPECT_EQ(runLoop(), 0);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(second.log.empty());
  expectEverythingReleased();
}

INSTANTIATE_TEST_SUITE_P(EveryStage, ClosingDuringRestart,
                         ::testing::Values(RestartStage::WaitingForEnvironment, RestartStage::WaitingForController,
                                           RestartStage::WaitingForScripts, RestartStage::Done,
                                           RestartStage::OnTheHostsOwnPage));

INSTANTIATE_TEST_SUITE_P(EachKindThatLosesIt, ClosingAfterTheDocumentIsLost,
                         ::testing::Values(webview2::kRenderProcessExited, webview2::kRenderProcessUnresponsive,
                                           webview2::kBrowserProcessExited));

// Where the engine's start-up stands when the window closes: the user closes
// it while a completion is on its way, or the page closes itself while the
// host waits for its scripts (the engine's event arrives inside that wait).
enum class Stage { WaitingForEnvironment, WaitingForController, WaitingForScripts, PageClosesWhileScriptsAreAdded };

class ClosingDuringStartUp : public ApplicationTest, public ::testing::WithParamInterface<Stage> {};

TEST_P(ClosingDuringStartUp, EndsTheLoopWithZero) {
  // The close arrives from the loop while the named completion is still on
  // its way, as a user's click would.
  const auto closeTheWindow = [] { PostMessageW(FindWindowW(nullptr, L"QOVIN智能助手"), WM_CLOSE, 0, 0); };
  switch (GetParam()) {
    case Stage::WaitingForEnvironment: engine.onEnvironmentRequested = closeTheWindow; break;
    case Stage::WaitingForController: engine.onControllerRequested = [&](HWND) { closeTheWindow(); }; break;
    case Stage::WaitingForScripts: engine.onScriptAdded = closeTheWindow; break;
    case Stage::PageClosesWhileScriptsAreAdded:
      engine.onScriptAdded = [&] { engine.raiseLater([&] { (void)engine.raiseWindowCloseRequested(); }); };
      break;
  }
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_EQ(runLoop(), 0);
  EXPECT_FALSE(IsWindow(hwnd));
  expectEverythingReleased();
}

INSTANTIATE_TEST_SUITE_P(EveryStage, ClosingDuringStartUp,
                         ::testing::Values(Stage::WaitingForEnvironment, Stage::WaitingForController,
                                           Stage::WaitingForScripts, Stage::PageClosesWhileScriptsAreAdded));

}  // namespace
}  // namespace qovin::win32
