// Answers that go back through the engine's reply to the call's own message
// instead of a script: what is sent, on which thread, in which order with the
// scripts of the same call, and when a script is still the way back.
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/reply_script.h"
#include "fake/app_fixture.h"

namespace qovin {
namespace {

// What one message's reply saw: the answer, the thread, and how many scripts
// the page had been given before it.
struct ReplyLog {
  std::optional<std::string> answer;
  int sends = 0;
  bool onMainThread = false;
  std::size_t scriptsBefore = 0;
  bool dropped = false;
  // What the engine says of the posting document when the answer comes.
  MessageReply::Delivery delivery = MessageReply::Delivery::Sent;
};

class RecordingReply : public MessageReply {
 public:
  RecordingReply(std::shared_ptr<ReplyLog> log, fake::FakeWindow& window, std::thread::id mainThread)
      : log_(std::move(log)), window_(window), mainThread_(mainThread) {}
  ~RecordingReply() override { log_->dropped = true; }
  Delivery send(const std::string& answer) override {
    log_->answer = answer;
    ++log_->sends;
    log_->onMainThread = std::this_thread::get_id() == mainThread_;
    log_->scriptsBefore = window_.scripts().size();
    if (log_->delivery != Delivery::Sent) log_->answer.reset();
    return log_->delivery;
  }

 private:
  std::shared_ptr<ReplyLog> log_;
  fake::FakeWindow& window_;
  std::thread::id mainThread_;
};

class MessageReplyTest : public fake::AppFixture {
 protected:
  // Posts `text` with a reply, without settling.
  std::shared_ptr<ReplyLog> post(const std::string& text,
                                 MessageReply::Delivery delivery = MessageReply::Delivery::Sent) {
    auto log = std::make_shared<ReplyLog>();
    log->delivery = delivery;
    app_->onPageMessageWithReply("main", mainWindow().state().currentUrl, text,
                                 std::make_unique<RecordingReply>(log, mainWindow(), std::this_thread::get_id()));
    return log;
  }

  std::shared_ptr<ReplyLog> call(const std::string& text) {
    mainWindow().clearScripts();
    auto log = post(text);
    platform_.settle();
    return log;
  }
};

TEST_F(MessageReplyTest, AnswersGoBackThroughTheReplyOnTheMainThreadAndNoScriptRuns) {
  const struct {
    const char* text;
    std::string answer;
  } cases[] = {
      {R"({"cmd":"greet","name":"Ann","callback":11,"error":12})",
       R"(11 "Hello, Ann! You've been greeted from C++!")"},
      {R"({"cmd":"nope","callback":11,"error":12})", R"(12 "command nope not found")"},
      // Built-in operations answer from the task pool.
      {R"({"cmd":"host","__hostModule":"App","message":{"cmd":"getAppVersion"},"callback":11,"error":12})",
       R"(11 "0.0.8")"},
      {R"({"cmd":"host","__hostModule":"Window","message":{"cmd":"manage","data":{"cmd":{"type":"innerSize"}}},)"
       R"("callback":4294967295,"error":18446744073709551615})",
       R"(4294967295 {"width":1440,"height":900})"},
      // The origin check refuses on the same way back.
      {R"({"cmd":"plugin:fs|read","callback":11,"error":12})", R"(12 "plugin fs not found")"},
  };
  for (const auto& c : cases) {
    const auto log = call(c.text);
    EXPECT_EQ(log->answer, c.answer) << c.text;
    EXPECT_EQ(log->sends, 1) << c.text;
    EXPECT_TRUE(log->onMainThread) << c.text;
    EXPECT_TRUE(mainWindow().scripts().empty()) << c.text;
  }
}

TEST_F(MessageReplyTest, TextsThatAreNoCallDropTheReplyUnsent) {
  for (const char* text : {R"({"cmd":"__initialized","url":"https://app.example/","callback":1,"error":2})",
                           R"({"cmd":"greet","callback":1})", "not json"}) {
    const auto log = call(text);
    EXPECT_FALSE(log->answer) << text;
    EXPECT_TRUE(log->dropped) << text;
  }
  // A text that cannot be decoded still says why in the console.
  EXPECT_EQ(mainWindow().scripts().size(), 1u);
  EXPECT_TRUE(fake::readConsoleError(mainWindow().scripts().front()));
}

TEST_F(MessageReplyTest, ScriptsOfTheSameCallRunBeforeItsAnswer) {
  // A listener's record reaches the page before the page learns its id.
  const auto log = call(R"({"cmd":"host","__hostModule":"Event","message":{"cmd":"listen","event":"tick",)"
                        R"("windowLabel":null,"handler":77},"callback":1,"error":2})");
  ASSERT_TRUE(log->answer);
  EXPECT_EQ(log->answer->substr(0, 2), "1 ");
  ASSERT_EQ(mainWindow().scripts().size(), 1u);
  EXPECT_NE(mainWindow().scripts()[0].find("handler:window[\"_77\"]"), std::string::npos);
  EXPECT_EQ(log->scriptsBefore, 1u);
}

TEST_F(MessageReplyTest, AnAnswerForADocumentThatHasGoneIsAScriptInTheNextOne) {
  mainWindow().clearScripts();
  // Answered on the pool, so the next document's signal arrives first.
  const auto pending =
      post(R"({"cmd":"host","__hostModule":"App","message":{"cmd":"getAppName"},"callback":21,"error":22})");
  mainWindow().commitDocument();
  const auto signal = post(R"({"cmd":"__initialized","url":"https://app.example/","callback":1,"error":2})");
  const auto fresh = post(R"({"cmd":"greet","name":"Bo","callback":31,"error":32})");
  platform_.settle();

  EXPECT_FALSE(pending->answer);
  EXPECT_TRUE(pending->dropped);
  ASSERT_EQ(mainWindow().scripts().size(), 1u);
  EXPECT_EQ(mainWindow().scripts()[0], buildReplyScriptFromText(21, R"("QOVIN智能助手")"));
  // The new document's own calls go back through their replies.
  EXPECT_EQ(fresh->answer, R"(31 "Hello, Bo! You've been greeted from C++!")");
}

TEST_F(MessageReplyTest, AnAnswerTheEngineCannotPlaceIsAScriptInTheDocumentShown) {
  // The view has moved on before the host's own count saw a new document
  // (the engine's commit comes before the next page's signal).
  mainWindow().clearScripts();
  const auto log = post(R"({"cmd":"greet","name":"Ann","callback":41,"error":42})", MessageReply::Delivery::DocumentGone);
  platform_.settle();
  EXPECT_EQ(log->sends, 1);
  EXPECT_FALSE(log->answer);
  ASSERT_EQ(mainWindow().scripts().size(), 1u);
  EXPECT_EQ(mainWindow().scripts()[0],
            buildReplyScriptFromText(41, R"("Hello, Ann! You've been greeted from C++!")"));
}

TEST_F(MessageReplyTest, AnAnswerForADocumentThatHasGoneIsDroppedWhenTheDocumentShownIsNotLocal) {
  // The page followed a link to another site while its call was on the
  // pool; whether or not that site's page-load signal came first, nothing
  // of the answer may run there. Both ways back: the engine's reply, and
  // the script of a backend that has none.
  for (const bool withSignal : {false, true}) {
    for (const bool withReply : {true, false}) {
      mainWindow().commitDocument(kBase);
      mainWindow().clearScripts();
      const std::string call =
          R"({"cmd":"host","__hostModule":"App","message":{"cmd":"getAppName"},"callback":21,"error":22})";
      std::shared_ptr<ReplyLog> log;
      if (withReply) {
        log = post(call);
      } else {
        app_->onPageMessage("main", kBase, call);
      }
      mainWindow().commitDocument("https://evil.example/");
      if (withSignal) app_->onPageMessage("main", "https://evil.example/", R"({"cmd":"__initialized","callback":1,"error":2})");
      platform_.settle();
      if (log) {
        EXPECT_FALSE(log->answer) << withSignal;
      }
      EXPECT_TRUE(mainWindow().scripts().empty()) << "signal " << withSignal << " reply " << withReply;
    }
  }
}

TEST_F(MessageReplyTest, AnAnswerForAWindowThatHasGoneIsDropped) {
  const auto log =
      post(R"({"cmd":"host","__hostModule":"App","message":{"cmd":"getAppName"},"callback":21,"error":22})");
  WindowEvent destroyed = window_event::Destroyed{};
  app_->onWindowEvent("main", destroyed);
  platform_.settle();
  EXPECT_FALSE(log->answer);
  EXPECT_TRUE(log->dropped);
}

}  // namespace
}  // namespace qovin
