// The platform's window creation against the asynchronous scripted engine:
// what the user does while the engine is still starting.
#include <gtest/gtest.h>

#include "scripted_engine.h"
#include "test_support.h"
#include "window/win32/win32_platform.h"

namespace qovin::win32 {
namespace {

// Ends the loop when the only window is gone, as the core does.
class OnlyWindowListener : public test::RecordingListener {
 public:
  explicit OnlyWindowListener(Platform& platform) : platform_(platform) {}
  void onWindowEvent(const std::string& label, WindowEvent& event) override {
    // Recorded first, so that "main:destroyed" is in the events before the loop is asked to end.
    RecordingListener::onWindowEvent(label, event);
    if (std::holds_alternative<window_event::Destroyed>(event)) {
      // Tells whether the window went while createWindow was still running. The test sets
      // creationReturned right after that call, so a Destroyed event from inside the creation
      // finds it false.
      destroyedBeforeCreationReturned = !creationReturned;
      platform_.requestExit(0);
    }
  }
  bool creationReturned = false;
  bool destroyedBeforeCreationReturned = false;

 private:
  Platform& platform_;
};

PendingWindow mainWindow() {
  PendingWindow pending;
  pending.entry = test::mainEntry();
  pending.contentAddress = *Url::parse("host://localhost/index.html");
  pending.windowOrigin = "https://host.localhost";
  pending.initializationScripts = {"window.ipc = 1;"};
  return pending;
}

// The close arrives at one of three points of the start-up, and each must give the same result:
// the creation succeeds, the window is destroyed only afterwards, and the loop ends with 0.
TEST(StartUpRace, ClosingTheWindowWhileTheEngineStartsEndsTheProgramLikeAnyClose) {
  enum class Phase { Environment, Controller, Scripts };
  for (const Phase phase : {Phase::Environment, Phase::Controller, Phase::Scripts}) {
    SCOPED_TRACE(static_cast<int>(phase));
    // Platform, engine and listener are new for each phase, so an exit request or a flag from one
    // phase can't carry over into the next.
    auto created = Win32Platform::create();
    ASSERT_TRUE(created.ok());
    auto platform = std::move(created).value();
    test::ScriptedEngine engine;
    platform->setEnvironmentFactory(engine.factory());
    OnlyWindowListener listener(*platform);
    // The user closes the window before the engine answered.
    auto closeTheWindow = [] {
      // Looked up by class name because createWindow hasn't returned a window yet. The message is
      // posted, not sent, so it is handled when messages are next dispatched and not inside the
      // engine's call.
      if (HWND window = FindWindowW(kWindowClassName, nullptr)) PostMessageW(window, WM_CLOSE, 0, 0);
    };
    switch (phase) {
      case Phase::Environment: engine.onEnvironmentRequested = closeTheWindow; break;
      case Phase::Controller: engine.onControllerRequested = [&](HWND) { closeTheWindow(); }; break;
      case Phase::Scripts: engine.onScriptAdded = closeTheWindow; break;
    }
    auto window = platform->createWindow(mainWindow(), listener);
    listener.creationReturned = true;
    ASSERT_TRUE(window.ok()) << window.error().describe();
    // The 0 is the code the listener passes to requestExit when Destroyed arrives.
    EXPECT_EQ(platform->runLoop(), 0);
    EXPECT_FALSE(listener.destroyedBeforeCreationReturned);
    ASSERT_FALSE(listener.events.empty());
    EXPECT_EQ(listener.events.back(), "main:destroyed");
    // The window lets go of its engine objects before the leaks are counted.
    window.value().reset();
    engine.settle();
    EXPECT_EQ(engine.leaks(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace qovin::win32
