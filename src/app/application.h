#pragma once

#include <memory>
#include <string>

#include "config/app_context.h"
#include "base/result.h"
#include "bridge/builtin_dispatcher.h"
#include "bridge/event_channel.h"
#include "bridge/link_opener.h"
#include "bridge/receiver.h"
#include "window/platform.h"
#include "window/window_table.h"

namespace qovin {

// The running program: the context, the window table, the bridge and the
// built-in operations, wired to one platform backend. Receives every window
// event and page text from the backend on the main thread.
class Application : public WindowListener {
 public:
  // Start-up up to the event loop: registers the own command handler and the
  // built-in operations, then prepares and creates every configured window
  // in order. Any failure is a start-up error.
  static Result<std::unique_ptr<Application>> start(Platform& platform, AppContext context);

  // Runs the event loop; returns the exit status.
  int run() { return platform_.runLoop(); }

  void onWindowEvent(const std::string& label, WindowEvent& event) override;
  void onPageMessage(const std::string& label, const std::string& senderUrl, std::string_view text) override;
  void onPageMessageWithReply(const std::string& label, const std::string& senderUrl, std::string_view text,
                              std::unique_ptr<MessageReply> reply) override;
  void onExternalNavigation(const std::string& label, const std::string& url, const std::string& documentUrl) override;

  [[nodiscard]] const EventPageNames& eventPageNames() const { return events_->pageNames(); }
  [[nodiscard]] WindowTable& windows() { return *windows_; }

 private:
  Application(Platform& platform, std::shared_ptr<const AppContext> context, EventPageNames names);
  Status openWindow(const WindowEntry& entry);

  Platform& platform_;
  std::shared_ptr<const AppContext> context_;
  Url contentBase_;  // the address local pages are judged against
  std::shared_ptr<WindowTable> windows_;
  // The windows' documents, counted by the receiver, read by the channel.
  std::shared_ptr<const LocalSite> local_;
  std::shared_ptr<PageLoadSignals> signals_;
  std::shared_ptr<EventChannel> events_;
  std::shared_ptr<LinkOpener> links_;
  std::unique_ptr<BuiltInDispatcher> dispatcher_;
  std::unique_ptr<BridgeReceiver> receiver_;
};

// The text written to standard error when start-up fails.
std::string fatalReport(const Error& error);

// Exit statuses of the program.
inline constexpr int kExitNormal = 0;
inline constexpr int kExitStartupFailure = 101;

}  // namespace qovin
