#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/url.h"
#include "bridge/command_call.h"
#include "bridge/local_site.h"
#include "bridge/page_load_signals.h"
#include "bridge/origin_check.h"
#include "window/native_window.h"
#include "window/window_table.h"

namespace qovin {

// Where routed calls go. Every route answers each call exactly once.
struct BridgeRoutes {
  std::function<void(CommandCall)> ownCommands;
  std::function<void(std::string module, CommandCall)> builtIns;
  std::vector<std::function<void(const std::string& label, const std::string& url)>> pageLoadHooks;
  // A new document announced itself in the window (its page-load signal),
  // counted before this is called. A signal repeated by the same document
  // starts nothing and calls nothing.
  std::function<void(const std::string& label)> documentStarted;
};

// Receives the texts a page posts: decodes them, judges the page's origin and
// routes the call. Main thread only.
class BridgeReceiver {
 public:
  // `local` is the application's site; `signals` is where the page-load
  // signals are counted (shared with whoever needs to know a window's current
  // document); by default a count of the receiver's own.
  BridgeReceiver(std::shared_ptr<const LocalSite> local, std::vector<RemoteAccessRule> remoteAccess,
                 std::shared_ptr<ScriptRunner> runner, BridgeRoutes routes,
                 std::shared_ptr<PageLoadSignals> signals = nullptr);

  // `senderUrl` is the address of the document that posted `text`. A call
  // passes the origin check only when both that document and the one the
  // window shows now pass it: a foreign document that posts and then moves
  // the window to a local address is not taken for a local one.
  // `reply`, when the engine offers it, takes the call's answer back to the
  // posting document while that document is still the window's.
  void receive(NativeWindow& window, const std::string& senderUrl, std::string_view text,
               std::unique_ptr<MessageReply> reply = nullptr);

 private:
  // The verdict on `address`. The page's address rarely changes between
  // messages, so the last one parsed is kept with its parse.
  RemoteAccessList::Verdict judge(const std::string& label, const std::string& address);

  std::shared_ptr<const LocalSite> local_;
  RemoteAccessList remoteAccess_;
  std::shared_ptr<ScriptRunner> runner_;
  BridgeRoutes routes_;
  std::shared_ptr<PageLoadSignals> signals_;
  std::string lastAddress_;
  std::optional<Url> lastParsed_;
  bool lastIsParsed_ = false;
};

// The console.error script for a message that could not be decoded.
std::string buildDecodeErrorScript(const std::string& description);

}  // namespace qovin
