#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge/receiver.h"
#include "fake/fake_platform.h"
#include "fake/page_scripts.h"
#include "window/window_table.h"

namespace qovin::fake {

// A window "main" showing the content base, a receiver wired to it, and the
// built-in route recorded instead of dispatched.
class BridgeFixture : public ::testing::Test {
 protected:
  static constexpr const char* kBase = "https://app.example/";

  BridgeFixture();

  FakeWindow& window() { return *window_; }
  // Sends `text` as the page, then returns the scripts handed to the engine.
  std::vector<std::string> send(const std::string& text);
  // The same, posted by the document at `senderUrl` whatever the window shows.
  std::vector<std::string> sendFrom(const std::string& senderUrl, const std::string& text);
  // Sends and expects exactly one reply script; returns it read back.
  PageReply sendExpectingReply(const std::string& text);
  // A call's posting document: the one the window shows now.
  PostingDocument postedByShownDocument() {
    return {window_->state().currentUrl, window_->shownDocument().number,
            std::make_shared<const LocalSite>(*Url::parse(kBase)), nullptr};
  }

  FakePlatform platform_;
  std::shared_ptr<WindowTable> table_;
  FakeWindow* window_ = nullptr;
  std::vector<std::pair<std::string, nlohmann::json>> builtInCalls_;  // module, args
  std::vector<std::pair<std::string, std::string>> pageLoads_;       // label, url
  std::vector<std::string> documentStarts_;                          // label
  std::vector<RemoteAccessRule> remoteAccess_;
  std::unique_ptr<BridgeReceiver> receiver_;

  void rebuildReceiver();
};

}  // namespace qovin::fake
