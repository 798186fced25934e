/*
 * Lets a test play the page against a real receiver: text goes in, and the scripts handed to the
 * fake window come back. The routes record what reaches them in the fixture's vectors for tests to
 * inspect. Each send clears the old scripts, delivers the text and settles the platform, so pool
 * work is finished before the scripts are read.
 */
#include "fake/bridge_fixture.h"

#include "app/own_commands.h"

namespace qovin::fake {

BridgeFixture::BridgeFixture() : table_(std::make_shared<WindowTable>(platform_)) {
  WindowState state;
  state.currentUrl = kBase;
  auto window = std::make_unique<FakeWindow>("main", state);
  // Taken before the move below, which leaves the local pointer null.
  window_ = window.get();
  EXPECT_TRUE(table_->insert(std::move(window)).ok());
  rebuildReceiver();
}

void BridgeFixture::rebuildReceiver() {
  BridgeRoutes routes;
  routes.ownCommands = handleOwnCommand;
  routes.builtIns = [this](std::string module, CommandCall call) {
    // The arguments are recorded before the reply is moved out and resolved; module "x" is
    // answered with "built-in x".
    builtInCalls_.emplace_back(module, call.args);
    std::move(call.reply).resolve("built-in " + module);
  };
  routes.documentStarted = [this](const std::string& label) { documentStarts_.push_back(label); };
  routes.pageLoadHooks.push_back(
      [this](const std::string& label, const std::string& url) { pageLoads_.emplace_back(label, url); });
  receiver_ = std::make_unique<BridgeReceiver>(std::make_shared<const LocalSite>(*Url::parse(kBase)), remoteAccess_,
                                               table_, std::move(routes));
}

std::vector<std::string> BridgeFixture::send(const std::string& text) {
  return sendFrom(window_->state().currentUrl, text);
}

std::vector<std::string> BridgeFixture::sendFrom(const std::string& senderUrl, const std::string& text) {
  window_->clearScripts();
  receiver_->receive(*window_, senderUrl, text);
  platform_.settle();
  // What the receiver handed over: where each may run is the scripts' own
  // rule (PageScript), shown by the tests of the documents they land in.
  return window_->handedScripts();
}

PageReply BridgeFixture::sendExpectingReply(const std::string& text) {
  const auto scripts = send(text);
  EXPECT_EQ(scripts.size(), 1u) << text;
  // EXPECT_EQ records a failure but does not return, so this keeps front() from being called on an
  // empty vector.
  if (scripts.size() != 1) return {};
  auto reply = readReplyScript(scripts.front());
  EXPECT_TRUE(reply) << scripts.front();
  return reply.value_or(PageReply{});
}

}  // namespace qovin::fake
