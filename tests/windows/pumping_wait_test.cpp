// The waits for the engine's asynchronous creation steps: they serve the
// thread's messages (posted work included), end when the step completes,
// and fail on a quit message or when the window goes away meanwhile.
#include <algorithm>
#include <chrono>

#include <gtest/gtest.h>

#include "test_support.h"
#include "window/win32/webview2/pumping_wait.h"
#include "window/win32/win32_platform.h"

namespace qovin::win32 {
namespace {

class PumpingWaitTest : public testing::Test {
 protected:
  void SetUp() override {
    WindowEntry entry;
    entry.label = "main";
    entry.title = "wait";
    entry.width = 400;
    entry.height = 300;
    auto created = Win32Window::create(entry, std::nullopt, listener);
    ASSERT_TRUE(created.ok());
    window = std::move(created).value();
    auto made = Win32Platform::create();
    ASSERT_TRUE(made.ok());
    platform = std::move(made).value();
    test::pumpMessages();
  }

  test::RecordingListener listener;
  std::unique_ptr<Win32Window> window;
  std::unique_ptr<Win32Platform> platform;
};

TEST_F(PumpingWaitTest, EndsWhenTheStepCompletesWhileServingPostedWork) {
  bool done = false;
  std::vector<int> ran;
  platform->postToMainThread([&] { ran.push_back(1); });
  platform->postToMainThread([&] {
    ran.push_back(2);
    done = true;
  });
  EXPECT_TRUE(waitPumping([&] { return done; }, *window->state(), "creating").ok());
  EXPECT_EQ(ran, (std::vector<int>{1, 2}));
}

TEST_F(PumpingWaitTest, AQuitMessageCancels) {
  PostQuitMessage(0);
  Status waited = waitPumping([] { return false; }, *window->state(), "failed to create the WebView2 environment");
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error().describe(), "failed to create the WebView2 environment: cancelled by a quit message");
}

TEST_F(PumpingWaitTest, TheWindowGoingAwayCancels) {
  PostMessageW(window->hwnd(), kMsgDestroyWithoutRequest, 0, 0);
  Status waited = waitPumping([] { return false; }, *window->state(), "failed to create the WebView2 controller");
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error().describe(), "failed to create the WebView2 controller: the window was destroyed");
  EXPECT_TRUE(std::find(listener.events.begin(), listener.events.end(), "main:destroyed") != listener.events.end());
}

// A wait nested in another's message can end the window and complete the
// step in one go (two windows restarting at once): the window comes first,
// so nothing goes on with a window that is gone.
TEST_F(PumpingWaitTest, TheWindowGoingAwayCancelsEvenWhenTheStepCompletedWithIt) {
  bool done = false;
  platform->postToMainThread([&] {
    done = true;
    DestroyWindow(window->hwnd());
  });
  Status waited = waitPumping([&] { return done; }, *window->state(), "failed to add an initialization script");
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error().describe(), "failed to add an initialization script: the window was destroyed");
}

TEST_F(PumpingWaitTest, ABoundedWaitEndsAfterItsLimitWhileServingMessages) {
  bool served = false;
  platform->postToMainThread([&] { served = true; });
  const auto started = std::chrono::steady_clock::now();
  Status waited = waitPumping([] { return false; }, *window->state(), "waiting", std::chrono::milliseconds(300));
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(waited.ok());
  EXPECT_EQ(waited.error().describe(), "waiting: no answer in time");
  EXPECT_TRUE(served);
  EXPECT_GE(took, std::chrono::milliseconds(290));
  EXPECT_LT(took, std::chrono::seconds(3));
}

}  // namespace
}  // namespace qovin::win32
