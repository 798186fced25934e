// The engine has committed a document of another site that the host has not
// heard of yet (its commit and its page-load signal are still on their way):
// the window still reports the application's document, so every path of the
// host hands its script over, and none of those scripts may run there.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "fake/app_fixture.h"

namespace qovin {
namespace {

class ForeignDocumentTest : public fake::AppFixture {
 protected:
  static constexpr const char* kForeign = "https://evil.example/landing";

  void post(const std::string& text) { app_->onPageMessage("main", kBase, text); }

  // The engine moves on to the foreign document now; the host will hear of
  // it later.
  void engineCommitsForeignDocument() {
    mainWindow().state().committedUrl = mainWindow().state().currentUrl;
    mainWindow().state().currentUrl = kForeign;
  }
};

TEST_F(ForeignDocumentTest, NothingTheHostHandsOverRunsInIt) {
  // A listener of the application's page, registered before any of this.
  send(R"({"cmd":"host","__hostModule":"Event","message":{"cmd":"listen","event":"host://resize","windowLabel":null,"handler":7},"callback":1,"error":2})");
  const std::string listen =
      R"({"cmd":"host","__hostModule":"Event","message":{"cmd":"listen","event":"x","windowLabel":null,"handler":8},"callback":3,"error":4})";
  const std::string unlisten =
      R"({"cmd":"host","__hostModule":"Event","message":{"cmd":"unlisten","event":"x","eventId":1},"callback":5,"error":6})";
  const std::string emit =
      R"({"cmd":"host","__hostModule":"Event","message":{"cmd":"emit","event":"x","payload":1},"callback":7,"error":8})";
  const std::string query = R"({"cmd":"host","__hostModule":"App","message":{"cmd":"getAppName"},"callback":9,"error":10})";
  const struct {
    const char* what;
    std::function<void()> race;
  } cases[] = {
      // Posted while the application's document showed; the engine moves on
      // before the host's main-thread step hands the script over.
      {"a listen", [&] { post(listen); engineCommitsForeignDocument(); }},
      {"an unlisten", [&] { post(unlisten); engineCommitsForeignDocument(); }},
      {"an emit", [&] { post(emit); engineCommitsForeignDocument(); }},
      {"an answer", [&] { post(query); engineCommitsForeignDocument(); }},
      // The engine moved on before the host read the application's text.
      {"a decode error", [&] { engineCommitsForeignDocument(); post("{not json"); }},
      {"a window event",
       [&] {
         engineCommitsForeignDocument();
         WindowEvent resized = window_event::Resized{{3, 4}};
         app_->onWindowEvent("main", resized);
       }},
  };
  for (const auto& c : cases) {
    mainWindow().clearScripts();
    c.race();
    platform_.settle();
    EXPECT_FALSE(mainWindow().handedScripts().empty()) << c.what << ": the path handed nothing over";
    EXPECT_EQ(mainWindow().scripts(), std::vector<std::string>{}) << c.what;
    mainWindow().state().currentUrl = kBase;
    mainWindow().state().committedUrl.reset();
  }
}

}  // namespace
}  // namespace qovin
