#include <atomic>
#include <fstream>
#include <latch>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fake/spin_until.h"
#include "bridge/fs_scope.h"
#include "fake/app_fixture.h"
#include "fake/temp_folder.h"

namespace qovin {
namespace {

namespace we = window_event;

class EventChannelTest : public fake::AppFixture {
 protected:
  // Registers a listener through the page's Event module; returns its id.
  std::uint32_t listen(const std::string& event, const std::string& windowLabelJson = "null") {
    const auto scripts = send(R"({"cmd":"host","__hostModule":"Event","message":{"cmd":"listen","event":)" +
                              nlohmann::json(event).dump() + R"(,"windowLabel":)" + windowLabelJson +
                              R"(,"handler":77},"callback":1,"error":2})");
    EXPECT_EQ(scripts.size(), 2u);
    if (scripts.size() != 2) return 0;
    // The page stores the listener before it learns the identifier.
    EXPECT_NE(scripts[0].find(app_->eventPageNames().listenerStore), std::string::npos);
    EXPECT_NE(scripts[0].find("handler:window[\"_77\"]"), std::string::npos);
    auto reply = fake::readReplyScript(scripts[1]);
    EXPECT_TRUE(reply && reply->callbackId == 1u);
    return reply ? reply->value.get<std::uint32_t>() : 0;
  }

  fake::PageReply unlisten(const std::string& event, std::uint64_t id) {
    return callBuiltIn("Event", R"({"cmd":"unlisten","event":)" + nlohmann::json(event).dump() +
                                    R"(,"eventId":)" + std::to_string(id) + "}");
  }

  // The delivery script as it runs in the page.
  std::string delivery(const std::string& event, const std::string& payload) {
    return "(function () { const fn = window['" + app_->eventPageNames().deliveryFunction +
           "']; fn && fn({event: \"" + event + "\", windowLabel: \"main\", payload: " + payload + "}) })()";
  }

  bool closeRequestKeepsOpen() {
    KeepOpenSignal signal;
    raise(we::CloseRequested{&signal});
    return signal.requested();
  }
};

TEST_F(EventChannelTest, WindowEventsReachListeningPagesWithTheirPayloads) {
  struct Case {
    WindowEvent event;
    std::string name;
    std::string payload;
  };
  const std::vector<Case> cases = {
      {we::Resized{{800, 600}}, "host://resize", R"({"width":800,"height":600})"},
      {we::Moved{{-5, 20}}, "host://move", R"({"x":-5,"y":20})"},
      {we::Focused{true}, "host://focus", "null"},
      {we::Focused{false}, "host://blur", "null"},
      {we::ScaleFactorChanged{1.5, {2160, 1350}}, "host://scale-change",
       R"({"scaleFactor":1.5,"size":{"width":2160,"height":1350}})"},
      {we::ThemeChanged{Theme::Dark}, "host://theme-changed", R"("dark")"},
      {we::FileDropHovered{{"/tmp/a b.txt"}}, "host://file-drop-hover", R"(["/tmp/a b.txt"])"},
      {we::FileDropped{{"/tmp/a.txt", "/tmp/\"q\""}}, "host://file-drop", R"(["/tmp/a.txt","/tmp/\"q\""])"},
      {we::FileDropCancelled{}, "host://file-drop-cancelled", "null"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(raise(c.event).empty()) << c.name << ": nobody listens yet";
  }
  for (const auto& c : cases) listen(c.name);
  for (const auto& c : cases) {
    EXPECT_EQ(raise(c.event), std::vector<std::string>{delivery(c.name, c.payload)}) << c.name;
  }
}

TEST_F(EventChannelTest, ListenersBoundToAnotherWindowDoNotReceiveThisWindowsEvents) {
  listen("host://resize", R"("settings")");
  EXPECT_TRUE(raise(we::Resized{{1, 1}}).empty());
  listen("host://resize", R"("main")");
  EXPECT_EQ(raise(we::Resized{{1, 1}}).size(), 1u);
}

TEST_F(EventChannelTest, CloseRequestIsHeldOpenOnlyByAListenerBoundToTheWindow) {
  EXPECT_FALSE(closeRequestKeepsOpen());
  const auto unbound = listen("host://close-requested");
  EXPECT_FALSE(closeRequestKeepsOpen());  // delivered, but the window closes
  const auto bound = listen("host://close-requested", R"("main")");
  EXPECT_TRUE(closeRequestKeepsOpen());
  EXPECT_EQ(raise(we::CloseRequested{nullptr}).size(), 1u);
  // The host side finds the identifier whatever event name unlisten gives.
  const auto removed = unlisten("some-other-event", bound);
  EXPECT_EQ(removed.callbackId, 1u);
  EXPECT_TRUE(removed.value.is_null());
  EXPECT_FALSE(closeRequestKeepsOpen());
  EXPECT_TRUE(unlisten("host://close-requested", unbound).value.is_null());
  EXPECT_TRUE(unlisten("host://close-requested", 12345).value.is_null());  // unknown: no change, null
}

TEST_F(EventChannelTest, ANewDocumentStartsWithAnEmptyHostTable) {
  listen("host://close-requested", R"("main")");
  listen("host://resize");
  ASSERT_TRUE(closeRequestKeepsOpen());
  // A document that sends the signal again is still the same document: its
  // store still holds the listeners, so the host's table must too.
  EXPECT_TRUE(send(R"({"cmd":"__initialized","url":"https://app.example/","callback":3,"error":4})").empty());
  EXPECT_TRUE(closeRequestKeepsOpen());
  // The reloaded page cannot know the old identifiers to unlisten them; its
  // page-load signal ends what the old document registered.
  mainWindow().commitDocument();
  EXPECT_TRUE(send(R"({"cmd":"__initialized","url":"https://app.example/","callback":3,"error":4})").empty());
  EXPECT_FALSE(closeRequestKeepsOpen());
  EXPECT_TRUE(raise(we::Resized{{5, 5}}).empty());
  // The new document's own listeners work as before.
  listen("host://resize");
  EXPECT_EQ(raise(we::Resized{{5, 5}}).size(), 1u);
}

TEST_F(EventChannelTest, NothingHoldsTheCloseOnceTheEngineNoLongerShowsTheListeningDocument) {
  listen("host://close-requested", R"("main")");
  listen("host://resize");
  ASSERT_TRUE(closeRequestKeepsOpen());
  // The engine's web process ended (or it committed the next document,
  // whose signal is still on its way): the listening page is gone.
  ++mainWindow().state().document;
  EXPECT_FALSE(closeRequestKeepsOpen());
  EXPECT_TRUE(raise(we::Resized{{5, 5}}).empty());
  // The document loaded again starts its own table.
  EXPECT_TRUE(send(R"({"cmd":"__initialized","url":"https://app.example/","callback":3,"error":4})").empty());
  listen("host://close-requested", R"("main")");
  EXPECT_TRUE(closeRequestKeepsOpen());
}

TEST_F(EventChannelTest, AListenOfTheOldDocumentThatLandsAfterTheNewOneStartedRegistersNothing) {
  // The listen is decoded while the old document shows; its task reaches the
  // main thread only after the next document has sent its page-load signal.
  app_->onPageMessage(
      "main", kBase,
      R"({"cmd":"host","__hostModule":"Event","message":{"cmd":"listen","event":"host://close-requested","windowLabel":"main","handler":1},"callback":1,"error":2})");
  mainWindow().commitDocument();
  app_->onPageMessage("main", kBase, R"({"cmd":"__initialized","url":"https://app.example/","callback":3,"error":4})");
  mainWindow().clearScripts();
  platform_.settle();
  // Only the answer ran in the page (the old callbacks are gone from it):
  // no listener record reached the new document's store.
  ASSERT_EQ(mainWindow().scripts().size(), 1u);
  EXPECT_EQ(fake::readReplyScript(mainWindow().scripts()[0])->callbackId, 2u);
  EXPECT_FALSE(closeRequestKeepsOpen());
}

TEST_F(EventChannelTest, NothingIsDeliveredIntoADocumentThatIsNotLocal) {
  listen("host://resize");
  listen("host://file-drop");
  // The document the engine has committed decides, not the address the view
  // is on its way to: an ordinary link took the window to another site,
  // whose scripts may run before its page-load signal arrives; and on the
  // way back from it, the foreign document still shows until the local one
  // commits.
  // The engine runs a script in its newest document (currentUrl here): one
  // handed over for a local document that the engine has already left runs
  // nowhere.
  const struct {
    const char* currentUrl;
    const char* committedUrl;
    bool handed;
    bool ran;
  } cases[] = {
      {"https://evil.example/", "https://evil.example/", false, false},
      {"https://app.example/other", "https://evil.example/", false, false},
      {"https://evil.example/", "https://app.example/other", true, false},
      {"https://app.example/other", "https://app.example/other", true, true},
  };
  for (const auto& c : cases) {
    mainWindow().state().currentUrl = c.currentUrl;
    mainWindow().state().committedUrl = c.committedUrl;
    for (WindowEvent event : {WindowEvent(we::Resized{{5, 5}}), WindowEvent(we::FileDropped{{"/home/ann/secret.txt"}})}) {
      EXPECT_EQ(raise(event).size(), c.ran ? 1u : 0u) << c.currentUrl << " " << c.committedUrl;
      EXPECT_EQ(mainWindow().handedScripts().size(), c.handed ? 1u : 0u) << c.currentUrl << " " << c.committedUrl;
    }
  }
  // Nor do events a page emits, to every window or to this one by label;
  // the calling page still gets its answer.
  mainWindow().state().currentUrl = kBase;
  mainWindow().state().committedUrl = "https://evil.example/";
  for (const char* target : {"", R"(,"windowLabel":"main")"}) {
    const auto scripts = send(R"({"cmd":"host","__hostModule":"Event","message":{"cmd":"emit","event":"e")" +
                              std::string(target) + R"(},"callback":1,"error":2})");
    ASSERT_EQ(scripts.size(), 1u) << target;
    EXPECT_EQ(fake::readReplyScript(scripts[0])->callbackId, 1u) << target;
  }
}

TEST_F(EventChannelTest, UnlistenRemovesThePageRecordUnderTheGivenName) {
  const auto id = listen("x");
  const auto scripts = send(R"({"cmd":"host","__hostModule":"Event","message":{"cmd":"unlisten","event":"x","eventId":)" +
                            std::to_string(id) + R"(},"callback":1,"error":2})");
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_NE(scripts[0].find("e.id===" + std::to_string(id)), std::string::npos) << scripts[0];
  EXPECT_NE(scripts[0].find(R"(s["x"])"), std::string::npos) << scripts[0];
}

TEST_F(EventChannelTest, EmitFromThePageReachesWindowsWhateverTheyListenTo) {
  const auto scripts = send(
      R"({"cmd":"host","__hostModule":"Event","message":{"cmd":"emit","event":"chat:new","payload":{"b":[1,"x"],"a":null}},"callback":1,"error":2})");
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0], delivery("chat:new", R"({"a":null,"b":[1,"x"]})"));
  EXPECT_EQ(fake::readReplyScript(scripts[1])->callbackId, 1u);

  EXPECT_EQ(callBuiltIn("Event", R"({"cmd":"emit","event":"e","windowLabel":"main"})").value, nullptr);
  const auto toNobody = send(
      R"({"cmd":"host","__hostModule":"Event","message":{"cmd":"emit","event":"e","windowLabel":"nope"},"callback":1,"error":2})");
  ASSERT_EQ(toNobody.size(), 1u);  // only the reply
  EXPECT_TRUE(fake::readReplyScript(toNobody[0])->value.is_null());
}

TEST_F(EventChannelTest, MalformedRequestsAreRefusedAndChangeNothing) {
  const std::string badName = "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  const std::string badLabel = "Window label must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
  struct Case {
    std::string message;
    std::string text;
  };
  const Case cases[] = {
      {R"({"cmd":"listen","event":"a b","handler":1})", badName},
      {R"({"cmd":"listen","event":"x');alert(1);('","handler":1})", badName},
      {R"({"cmd":"listen","event":"ok","windowLabel":"a\"b","handler":1})", badLabel},
      {R"({"cmd":"listen","event":"ok","handler":-1})", "invalid value: integer `-1`, expected u64"},
      {R"({"cmd":"listen","event":"ok","handler":"1"})", "invalid type: string \"1\", expected u64"},
      {R"({"cmd":"listen","event":"ok"})", "missing field `handler`"},
      {R"({"cmd":"listen","handler":1})", "missing field `event`"},
      {R"({"cmd":"listen","event":5,"handler":1})", "invalid type: integer `5`, expected a string"},
      {R"({"cmd":"unlisten","event":"ok","eventId":4294967296})",
       "invalid value: integer `4294967296`, expected u32"},
      {R"({"cmd":"emit","event":"a\nb"})", badName},
      {R"({"cmd":"emit","event":"ok","windowLabel":"</script>"})", badLabel},
      {R"({"cmd":"once","event":"ok"})", "unknown variant `once`, expected one of `listen`, `unlisten`, `emit`"},
  };
  for (const auto& c : cases) {
    const auto scripts = send(R"({"cmd":"host","__hostModule":"Event","message":)" + c.message +
                              R"(,"callback":1,"error":2})");
    ASSERT_EQ(scripts.size(), 1u) << c.message;  // the refusal only: nothing registered or delivered
    const auto reply = fake::readReplyScript(scripts[0]);
    EXPECT_EQ(reply->callbackId, 2u) << c.message;
    EXPECT_EQ(reply->value, c.text) << c.message;
  }
  // The empty name is a valid name (listen() checks the registration and reply).
  listen("");
}

TEST_F(EventChannelTest, ListenInAPageThatCannotRunScriptsRegistersNothing) {
  mainWindow().state().scriptFailure = "the web view is gone";
  app_->onPageMessage("main", kBase,
      R"({"cmd":"host","__hostModule":"Event","message":{"cmd":"listen","event":"host://close-requested","windowLabel":"main","handler":1},"callback":1,"error":2})");
  platform_.settle();
  mainWindow().state().scriptFailure.reset();
  EXPECT_FALSE(closeRequestKeepsOpen());
}

TEST_F(EventChannelTest, DestroyingTheLastWindowEndsTheLoopWithZero) {
  WindowEvent destroyed = we::Destroyed{};
  app_->onWindowEvent("main", destroyed);
  EXPECT_EQ(app_->windows().find("main"), nullptr);
  EXPECT_EQ(platform_.runLoop(), 0);
}

// The channel on its own, so test threads can call it as pool tasks do while
// the main thread serves the queue and raises window events.
class EventChannelThreadsTest : public ::testing::Test {
 protected:
  EventChannelThreadsTest()
      : table_(std::make_shared<WindowTable>(platform_)),
        signals_(std::make_shared<PageLoadSignals>()),
        channel_(table_, EventPageNames::draw().value(), std::make_shared<FsScope>(std::vector<std::string>{}),
                 signals_, std::make_shared<const LocalSite>(*Url::parse(kBase))) {
    openMain();
  }

  static constexpr const char* kBase = "https://app.example/";
  // The window's document as counted when it announced itself.
  static constexpr DocumentNumber kDocument = 1;

  void openMain() {
    fake::WindowState state;
    state.currentUrl = kBase;
    auto window = std::make_unique<fake::FakeWindow>("main", state);
    window_ = window.get();
    EXPECT_TRUE(table_->insert(std::move(window)).ok());
    // Its document has announced itself, as every document does first.
    signals_->started(*window_);
  }

  bool closeRequestKeepsOpen() {
    KeepOpenSignal signal;
    WindowEvent event = we::CloseRequested{&signal};
    channel_.onWindowEvent("main", event);
    return signal.requested();
  }

  // Runs `call` on another thread and serves exactly the one main-thread
  // step it posts, then `afterStep` at once, before the caller can go on.
  template <typename Call, typename AfterStep>
  void raceOneStep(Call call, AfterStep afterStep) {
    std::thread caller(call);
    fake::spinUntil([&] { return platform_.pendingCount() != 0; }, "the call posted no main-thread step");
    platform_.runPending();
    afterStep();
    caller.join();
  }

  fake::FakePlatform platform_;
  std::shared_ptr<WindowTable> table_;
  std::shared_ptr<PageLoadSignals> signals_;
  EventChannel channel_;
  fake::FakeWindow* window_ = nullptr;
};

TEST_F(EventChannelThreadsTest, ListenUnlistenAndEmitFromManyThreadsWhileTheMainThreadRaisesEvents) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 40;
  std::vector<std::string> failures(kThreads);
  std::latch start(kThreads + 1);
  std::atomic<int> finished{0};
  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      const std::string suffix = std::to_string(t);
      start.arrive_and_wait();
      for (int i = 0; i < kPerThread && failures[t].empty(); ++i) {
        auto kept = channel_.listen("main", kDocument, "kept-" + suffix, std::nullopt, 1);
        auto dropped = channel_.listen("main", kDocument, "host://close-requested", "main", 2);
        if (!kept.ok() || !dropped.ok()) {
          failures[t] = "listen failed";
          break;
        }
        Status removed = channel_.unlisten("main", kDocument, "host://close-requested", dropped.value());
        Status emitted = channel_.emit("main", "emitted-" + suffix, std::nullopt, i);
        if (!removed.ok() || !emitted.ok()) failures[t] = "unlisten or emit failed";
      }
      ++finished;
    });
  }
  start.arrive_and_wait();
  fake::spinUntil([&] { return finished == kThreads; }, [&] {
    platform_.runPending();
    // Window events read the tables the workers are changing.
    (void)closeRequestKeepsOpen();
    WindowEvent resized = we::Resized{{640, 480}};
    channel_.onWindowEvent("main", resized);
  }, "the worker threads did not finish");
  for (auto& worker : workers) worker.join();
  platform_.runPending();

  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(failures[t], "") << "thread " << t;
    EXPECT_TRUE(channel_.hasListener("main", {std::nullopt, "kept-" + std::to_string(t)})) << t;
  }
  EXPECT_FALSE(closeRequestKeepsOpen());  // every bound listener was removed again
  // Each thread's emits reached the page once each, in the order it sent them.
  std::vector<int> delivered(kThreads, 0);
  for (const auto& script : window_->scripts()) {
    for (int t = 0; t < kThreads; ++t) {
      const std::string mark = R"({event: "emitted-)" + std::to_string(t) + R"(", windowLabel: "main", payload: )";
      const auto at = script.find(mark);
      if (at == std::string::npos) continue;
      EXPECT_EQ(script.substr(at + mark.size(), script.find('}', at) - at - mark.size()),
                std::to_string(delivered[t]));
      ++delivered[t];
    }
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(delivered[t], kPerThread) << "thread " << t;
}

TEST_F(EventChannelThreadsTest, TheHostTableChangesInTheSameMainThreadStepAsThePagesStore) {
  // Each round lets the main thread act right after the one step a page
  // operation posts. Done in two steps, the caller thread often lags behind.
  constexpr int kRounds = 300;
  // A close request right after the page dropped its listener must not be
  // held open for a handler the page no longer has.
  int heldOpen = 0;
  for (int round = 0; round < kRounds; ++round) {
    auto id = channel_.listen("main", kDocument, "host://close-requested", "main", 1);  // main thread: at once
    ASSERT_TRUE(id.ok());
    raceOneStep([&] { EXPECT_TRUE(channel_.unlisten("main", kDocument, "host://close-requested", id.value()).ok()); },
                [&] { heldOpen += closeRequestKeepsOpen() ? 1 : 0; });
  }
  EXPECT_EQ(heldOpen, 0) << "of " << kRounds << " rounds";
  // A window that ends right after its page stored a listener keeps no host
  // record behind.
  int leftBehind = 0;
  for (int round = 0; round < kRounds; ++round) {
    raceOneStep([&] { (void)channel_.listen("main", kDocument, "host://close-requested", "main", 1); },
                [&] {
                  WindowEvent destroyed = we::Destroyed{};
                  channel_.onWindowEvent("main", destroyed);
                  (void)table_->remove("main");
                });
    leftBehind += channel_.hasListener("main", {"main", "host://close-requested"}) ? 1 : 0;
    openMain();
  }
  EXPECT_EQ(leftBehind, 0) << "of " << kRounds << " rounds";
}

TEST(FsScope, DroppedFileAloneOrFolderWithItsDirectEntries) {
  const fake::TempFolder folder;
  const auto& root = folder.path();
  std::filesystem::create_directories(root / "folder" / "nested");
  std::ofstream(root / "file.txt") << "x";
  std::ofstream(root / "folder" / "inner.txt") << "x";
  std::ofstream(root / "folder" / "nested" / "deep.txt") << "x";

  FsScope scope({});
  scope.allowDropped((root / "file.txt").string());
  EXPECT_TRUE(scope.isAllowed((root / "file.txt").string()));
  EXPECT_EQ(scope.allowedCount(), 1u);
  scope.allowDropped((root / "folder").string());
  EXPECT_TRUE(scope.isAllowed((root / "folder").string()));
  EXPECT_TRUE(scope.isAllowed((root / "folder" / "inner.txt").string()));
  EXPECT_TRUE(scope.isAllowed((root / "folder" / "nested").string()));
  EXPECT_FALSE(scope.isAllowed((root / "folder" / "nested" / "deep.txt").string()));
  scope.allowDropped((root / "missing").string());  // a vanished path is recorded, never an error
  EXPECT_EQ(scope.allowedCount(), 5u);
}

}  // namespace
}  // namespace qovin
