/*
 * Starts an application on the fixture's platform and drives its main window as a page or the
 * window system would. The helpers clear the recorded scripts, deliver one message or event, let
 * the platform settle, and return what the window was given.
 */
#include "fake/app_fixture.h"

#include "app/build_app_context.h"

namespace qovin::fake {

AppFixture::AppFixture() {
  auto context = buildAppContext(kBase);
  EXPECT_TRUE(context.ok());
  auto app = Application::start(platform_, std::move(context).value());
  EXPECT_TRUE(app.ok()) << (app.ok() ? "" : app.error().describe());
  // The expectation above only records the failure, so this return keeps the code below from using
  // a missing application.
  if (!app.ok()) return;
  app_ = std::move(app).value();
  // The page's first document announces itself before anything else, as
  // every document does.
  app_->onPageMessage("main", mainWindow().state().currentUrl,
                      R"({"cmd":"__initialized","url":")" + std::string(kBase) + R"(","callback":1,"error":2})");
  platform_.settle();
  mainWindow().clearScripts();
}

FakeWindow& AppFixture::mainWindow() { return static_cast<FakeWindow&>(*app_->windows().find("main")); }

std::vector<std::string> AppFixture::send(const std::string& text) {
  mainWindow().clearScripts();
  app_->onPageMessage("main", mainWindow().state().currentUrl, text);
  platform_.settle();
  return mainWindow().scripts();
}

PageReply AppFixture::callBuiltIn(const std::string& module, const std::string& messageJson) {
  // The module name is quoted by dump(), but messageJson is spliced in as it is and must already
  // be valid JSON.
  const std::string text = R"({"cmd":"host","__hostModule":)" + nlohmann::json(module).dump() +
                           R"(,"message":)" + messageJson + R"(,"callback":1,"error":2})";
  const auto scripts = send(text);
  EXPECT_FALSE(scripts.empty()) << text;
  if (scripts.empty()) return {};
  // The last script is taken as the reply; earlier ones are ignored.
  auto reply = readReplyScript(scripts.back());
  EXPECT_TRUE(reply) << scripts.back();
  return reply.value_or(PageReply{});
}

// A CloseRequested event carries a pointer, so its KeepOpenSignal must outlive this call.
std::vector<std::string> AppFixture::raise(WindowEvent event) {
  mainWindow().clearScripts();
  app_->onWindowEvent("main", event);
  platform_.settle();
  return mainWindow().scripts();
}

}  // namespace qovin::fake
