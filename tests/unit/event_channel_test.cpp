#include <fstream>

#include <gtest/gtest.h>

#include "bridge/fs_scope.h"
#include "fake/app_fixture.h"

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
  app_->onPageMessage(
      "main",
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

TEST(FsScope, DroppedFileAloneOrFolderWithItsDirectEntries) {
  const auto root = std::filesystem::temp_directory_path() / "qovin-fs-scope-test";
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root / "folder" / "nested");
  std::ofstream(root / "file.txt") << "x";
  std::ofstream(root / "folder" / "inner.txt") << "x";
  std::ofstream(root / "folder" / "nested" / "deep.txt") << "x";

  FsScope scope({});
  scope.allowDropped(root / "file.txt");
  EXPECT_TRUE(scope.isAllowed(root / "file.txt"));
  EXPECT_EQ(scope.allowedCount(), 1u);
  scope.allowDropped(root / "folder");
  EXPECT_TRUE(scope.isAllowed(root / "folder"));
  EXPECT_TRUE(scope.isAllowed(root / "folder" / "inner.txt"));
  EXPECT_TRUE(scope.isAllowed(root / "folder" / "nested"));
  EXPECT_FALSE(scope.isAllowed(root / "folder" / "nested" / "deep.txt"));
  scope.allowDropped(root / "missing");  // a vanished path is recorded, never an error
  EXPECT_EQ(scope.allowedCount(), 5u);
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace qovin
