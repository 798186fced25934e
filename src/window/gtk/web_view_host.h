#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "window/engine_recovery.h"
#include "window/gtk/gobject_holder.h"
#include "window/gtk/large_text_heap.h"
#include "window/gtk/link_click_claims.h"
#include "window/gtk/script_message_reply.h"
#include "window/platform.h"

namespace qovin::gtk {

// What the web view reports to its window, on the main thread.
class WebViewEvents {
 public:
  virtual ~WebViewEvents() = default;
  // A text the top document posted; `documentUrl` is that document's address.
  // `reply` takes the call's answer back to that document.
  virtual void onPageText(const std::string& documentUrl, std::string_view text,
                          std::unique_ptr<MessageReply> reply) = 0;
  // The page asked to close its own window.
  virtual void onPageClose() = 0;
  // The top document at `documentUrl` navigated to an address the engine
  // does not load itself (mailto:, tel:) after a click on a link to it. The
  // view stayed. Navigations of frames, and any without such a click, are
  // cancelled and never reported.
  virtual void onExternalNavigation(const std::string& url, const std::string& documentUrl) = 0;
};

// The WebKitGTK view of one window: settings, installed scripts, the bridge
// channel, navigation checks and the page's own close request.
class WebViewHost {
 public:
  // `context` holds the data folder; `events` outlives the view.
  static Result<std::unique_ptr<WebViewHost>> create(WebKitWebContext* context, const PendingWindow& pending,
                                                     WebViewEvents& events);
  WebViewHost(const WebViewHost&) = delete;
  WebViewHost& operator=(const WebViewHost&) = delete;
  ~WebViewHost();

  [[nodiscard]] GtkWidget* widget() const noexcept { return GTK_WIDGET(view_.get()); }
  void load(const std::string& address);
  void evaluate(const std::string& script);
  // The address the view shows now ("" before the first load starts); while
  // a load is under way, the address being loaded.
  [[nodiscard]] std::string uri() const;
  // The document the view has committed.
  [[nodiscard]] ShownDocument shownDocument() const {
    return {documents_->committed, documents_->committedUrl};
  }
  // Nothing the page does reaches the host any more.
  void stopBridge();
  // The page holds a close request of its window: `hung` runs (once, on the
  // main thread) when the page shows no sign of life within
  // kHungPageCloseWait, or the engine reports it not answering meanwhile.
  // A watch already under way stays the one.
  void watchHeldClose(std::function<void()> hung);

 private:
  WebViewHost(WebViewEvents& events, Url contentAddress, Language language)
      : events_(events), recovery_(std::move(contentAddress), language) {}
  static gboolean onTextMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                gpointer self);
  static void onCloseMessage(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self);
  static void onLinkMessage(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self);
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                 gpointer self);
  static void onClose(WebKitWebView*, gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent event, gchar* failingUri, GError* error,
                               gpointer self);
  static void onResponsiveChanged(WebKitWebView*, GParamSpec*, gpointer self);
  static gboolean onHeldCloseTimer(gpointer self);
  void showHostPage(const HostPage& page);
  void cancelPendingHostPage();
  void heldCloseHung();

  WebViewEvents& events_;
  GObjectHolder<WebKitUserContentManager> content_;
  GObjectHolder<WebKitWebView> view_;
  bool bridgeStopped_ = false;
  // Documents committed so far; each text's reply holds it, so that an
  // answer for a document that has gone is not sent to it.
  std::shared_ptr<ViewDocuments> documents_ = std::make_shared<ViewDocuments>();
  LinkClickClaims linkClicks_;
  LargeTextHeap largeTexts_;
  // What brings the application back after the engine's process ended or
  // a load failed, and the host's page it waits to show (a GLib source).
  EngineRecovery recovery_;
  guint pendingHostPage_ = 0;
  // A held close waiting for the page's sign of life: its timer, and what
  // runs when the page turns out hung.
  guint heldCloseTimer_ = 0;
  GObjectHolder<GCancellable> heldCloseProbe_;
  std::function<void()> onHeldCloseHung_;
};

}  // namespace qovin::gtk
