/*
 * Runs an application on the in-memory platform, sends it one page message at a time and collects
 * the scripts it hands to the main window. The constructor aborts through fail if the context or
 * the start fails, so the other methods use app_ unchecked. send settles the platform before it
 * reads the scripts; expectOneAnswer then picks the replies out of them through answersIn.
 */
#include "fuzz_app.h"

#include "app/build_app_context.h"
#include "fake/fake_window.h"
#include "fake/page_scripts.h"

namespace qovin::fuzz {

FuzzApp::FuzzApp() {
  auto context = buildAppContext(kBase);
  if (!context.ok()) fail("context: " + context.error().describe(), {});
  auto app = Application::start(platform_, std::move(context).value());
  if (!app.ok()) fail("start: " + app.error().describe(), {});
  app_ = std::move(app).value();
}

FuzzApp::~FuzzApp() {
  // Work still queued must not outlive the application it points into.
  platform_.settle();
}

bool FuzzApp::mainWindowGone() {
  auto* window = app_->windows().find("main");
  return window == nullptr || static_cast<fake::FakeWindow*>(window)->destroyed();
}

std::vector<std::string> FuzzApp::send(const std::string& currentUrl, const std::string& text) {
  // The main window must still exist here, since the result of find is dereferenced at once. After
  // an earlier send, ask mainWindowGone first.
  auto& window = static_cast<fake::FakeWindow&>(*app_->windows().find("main"));
  window.state().currentUrl = currentUrl;
  // Drops what earlier sends left, so the result belongs to this message.
  window.clearScripts();
  app_->onPageMessage("main", currentUrl, text);
  platform_.settle();
  // The message may have closed the window, so it is looked up afresh before the old reference is
  // used again.
  if (mainWindowGone()) return {};
  // What the host handed over: a page at an address that is no URL runs none
  // of it, but must still have been given its one answer.
  return window.handedScripts();
}

std::vector<Answer> answersIn(const std::vector<std::string>& scripts) {
  std::vector<Answer> answers;
  for (const auto& script : scripts) {
    if (auto reply = fake::readReplyScript(script)) answers.push_back({reply->callbackId, std::move(reply->value)});
  }
  return answers;
}

Answer expectOneAnswer(const std::vector<std::string>& scripts, std::uint64_t callback, std::uint64_t error,
                       std::string_view input) {
  auto answers = answersIn(scripts);
  if (answers.size() != 1) {
    std::string seen;
    for (const auto& script : scripts) seen += "\n  script: " + script.substr(0, 300);
    fail("expected one answer, got " + std::to_string(answers.size()) + seen, input);
  }
  if (answers[0].callbackId != callback && answers[0].callbackId != error) {
    fail("answer to callback " + std::to_string(answers[0].callbackId) + ", the call named " +
             std::to_string(callback) + " and " + std::to_string(error),
         input);
  }
  return answers[0];
}

}  // namespace qovin::fuzz
