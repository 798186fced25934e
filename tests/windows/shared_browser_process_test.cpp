// Two windows whose engines share one browser process (one data folder):
// when it ends, both restart, the second's restart running inside the
// first's wait. The first window is closed meanwhile; its wait must end
// with it, and nothing of either engine may be used after it went or be
// left behind.
#include <algorithm>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "scripted_engine.h"
#include "test_support.h"
#include "window/win32/webview2/web_view_host.h"
#include "window/win32/win32_window.h"

namespace qovin::win32 {
namespace {

using namespace std::chrono_literals;

PendingWindow pendingWindow(const std::string& label) {
  PendingWindow pending;
  pending.entry.label = label;
  pending.entry.title = "QOVIN智能助手 " + label;
  pending.entry.width = 500;
  pending.entry.height = 400;
  pending.contentAddress = *Url::parse("https://app.ai-qovin.com/");
  pending.windowOrigin = "https://app.ai-qovin.com";
  pending.initializationScripts = {"window.ipc = 1;"};
  pending.dataFolder = "C:\\Users\\ann\\AppData\\Local\\com.ai-qovin.dev";
  return pending;
}

bool loaded(const test::ScriptedEngine& e) {
  return std::find(e.log.begin(), e.log.end(), "view.Navigate(https://app.ai-qovin.com/)") != e.log.end();
}

TEST(SharedBrowserProcess, NestedRestartsWithTheFirstWindowClosedMeanwhileLeaveNothing) {
  test::RecordingListener listener;
  test::ScriptedEngine first, firstNext, second, secondNext;
  test::ScriptedEngine::shareBrowserProcess(first, second);
  std::unique_ptr<Win32Window> windows[2];
  const struct {
    const char* label;
    EnvironmentFactory factory;
  } opened[] = {{"first", test::inTurn({&first, &firstNext})}, {"second", test::inTurn({&second, &secondNext})}};
  for (int i = 0; i < 2; ++i) {
    const PendingWindow pending = pendingWindow(opened[i].label);
    auto window = Win32Window::create(pending.entry, std::nullopt, listener);
    ASSERT_TRUE(window.ok());
    windows[i] = std::move(window).value();
    auto host = WebViewHost::create(*windows[i], pending, opened[i].factory);
    ASSERT_TRUE(host.ok()) << host.error().describe();
    windows[i]->setContent(std::move(host).value());
  }
  first.settle();
  second.settle();
  ASSERT_TRUE(loaded(first) && loaded(second));
  const HWND firstWindow = windows[0]->hwnd();
  // While the second window's restart waits for its new engine (inside the
  // first's wait for the ended process), the user closes the first.
  secondNext.onEnvironmentRequested = [&] { PostMessageW(firstWindow, WM_CLOSE, 0, 0); };

  ASSERT_EQ(first.raiseBrowserProcessExited(), S_OK);
  EXPECT_TRUE(second.browserProcessGone());
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (!loaded(secondNext) && std::chrono::steady_clock::now() < deadline) {
    test::pumpMessages();
    std::this_thread::sleep_for(1ms);
  }
  test::pumpMessages();
  EXPECT_TRUE(loaded(secondNext));
  EXPECT_FALSE(IsWindow(firstWindow));
  EXPECT_TRUE(IsWindow(windows[1]->hwnd()));
  // The first window went while its wait was still under way: no engine was
  // started for it.
  EXPECT_EQ(firstNext.log, std::vector<std::string>{});

  windows[0].reset();
  windows[1].reset();
  for (test::ScriptedEngine* each : {&first, &firstNext, &second, &secondNext}) {
    each->settle();
    EXPECT_EQ(each->leaks(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace qovin::win32
