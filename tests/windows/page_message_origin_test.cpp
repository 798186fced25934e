// The posting document's address on Windows, end to end: the scripted
// engine's web message (with its source) through the host to the core's
// receiver, whose answer comes back as a script run in the page.
#include <gtest/gtest.h>

#include "bridge/receiver.h"
#include "scripted_engine.h"
#include "test_support.h"
#include "window/win32/win32_platform.h"
#include "window/window_table.h"

namespace qovin::win32 {
namespace {

// Hands every page text to the receiver, as the application does.
class ReceivingListener : public test::RecordingListener {
 public:
  // The label is looked up for each message, and one that names no window in the table is dropped
  // without an answer. So the window has to be in the table before the page posts. `senderUrl`
  // goes on unchanged: the receiver needs the posting document's address, which may differ from
  // what the view shows.
  void onPageMessage(const std::string& label, const std::string& senderUrl, std::string_view text) override {
    if (NativeWindow* window = table->find(label)) receiver->receive(*window, senderUrl, text);
  }
  // The receiver is built on this same table, so both find the same windows. Neither pointer is
  // checked in `onPageMessage`: both must be set before a page can post.
  std::shared_ptr<WindowTable> table;
  std::unique_ptr<BridgeReceiver> receiver;
};

TEST(PageMessageOrigin, AMessageFromAForeignDocumentIsRefusedWhileTheViewShowsALocalOne) {
  auto created = Win32Platform::create();
  ASSERT_TRUE(created.ok());
  auto platform = std::move(created).value();
  test::ScriptedEngine engine;
  engine.source = L"https://app.ai-qovin.com/chat";  // what the view shows now: local
  platform->setEnvironmentFactory(engine.factory());

  ReceivingListener listener;
  listener.table = std::make_shared<WindowTable>(*platform);
  BridgeRoutes routes;
  // "greeted" in an answer proves that the call reached the program's own commands; a refused
  // message has to be answered before it gets here.
  routes.ownCommands = [](CommandCall call) { std::move(call.reply).resolve("greeted"); };
  routes.builtIns = [](std::string, CommandCall call) { std::move(call.reply).reject("no built-ins here"); };
  listener.receiver =
      std::make_unique<BridgeReceiver>(std::make_shared<const LocalSite>(*Url::parse("https://app.ai-qovin.com/")),
                                       std::vector<RemoteAccessRule>{}, listener.table, std::move(routes));

  PendingWindow pending;
  pending.entry = test::mainEntry();
  pending.contentAddress = *Url::parse("https://app.ai-qovin.com/");
  pending.windowOrigin = "https://app.ai-qovin.com";
  auto window = platform->createWindow(pending, listener);
  ASSERT_TRUE(window.ok()) << window.error().describe();
  ASSERT_TRUE(listener.table->insert(std::move(window).value()).ok());

  struct Case {
    const wchar_t* sender;
    std::string expectedCallback;
    std::string expectedText;
  };
  // Both cases post the same text, with callback 11 and error 12, and differ only in the sender.
  // An answer through `_11` is therefore a success and one through `_12` a refusal.
  const Case cases[] = {
      {L"https://app.ai-qovin.com/chat", "window[\"_11\"]", "\"greeted\""},
      {L"https://evil.example/", "window[\"_12\"]",
       "Scope not defined for window `main` and URL `https://evil.example/`. See "
       "https://docs.ai-qovin.com/host/configuration#security.remoteAccess"},
  };
  for (const Case& c : cases) {
    // Cleared so that the count of one below covers this case's answer alone.
    engine.executedScripts.clear();
    ASSERT_EQ(engine.postWebMessage(L"{\"cmd\":\"greet\",\"callback\":11,\"error\":12}", c.sender), S_OK);
    engine.settle();
    ASSERT_EQ(engine.executedScripts.size(), 1u);
    const std::string& script = engine.executedScripts[0];
    EXPECT_NE(script.find(c.expectedCallback), std::string::npos) << script;
    EXPECT_NE(script.find(c.expectedText), std::string::npos) << script;
  }

  (void)listener.table->remove("main");
  // Leaks are counted after the window has left the table and the engine has settled, since a
  // living window may still hold engine objects.
  engine.settle();
  EXPECT_EQ(engine.leaks(), std::vector<std::string>{});
}

}  // namespace
}  // namespace qovin::win32
