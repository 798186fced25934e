#include "window/gtk/web_view_host.h"

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>
#include <variant>

#include "window/gtk/relayed_text.h"
#include "window/hung_page.h"
#include "window/gtk/script_message_reply.h"
#include "window/gtk/web_view_scripts.h"

namespace qovin::gtk {
namespace {

// Schemes the engine loads itself. A navigation to any other scheme would
// only replace the app with an error page.
constexpr std::array<std::string_view, 6> kEngineSchemes{"http", "https", "about", "data", "blob", "file"};

// The handlers of the host's own script world.
constexpr std::array<const char*, 3> kHandlers{kTextHandler, kCloseHandler, kLinkHandler};

bool engineLoads(const char* uri) {
  gchar* scheme = g_uri_parse_scheme(uri);  // lower-cased; null when none
  if (scheme == nullptr) return true;       // let the engine decide
  const std::string_view name(scheme);
  bool known = false;
  for (const auto candidate : kEngineSchemes) known = known || candidate == name;
  g_free(scheme);
  return known;
}

void addScript(WebKitUserContentManager* content, const char* source, const char* world) {
  // Top document only: frames of the page never get the bridge.
  WebKitUserScript* script =
      world != nullptr ? webkit_user_script_new_for_world(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world,
                                                          nullptr, nullptr)
                       : webkit_user_script_new(source, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

WebKitSettings* newSettings(const WindowEntry& entry) {
  WebKitSettings* settings = webkit_settings_new();
  // No inspector: this also keeps "Inspect Element" out of the context menu.
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_access_clipboard(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // No back/forward cache: a page restored from it runs no document-start
  // script and sends no page-load signal, so the host would go on keeping
  // the listeners of the document the user left while the restored one runs
  // (a close listener of either would then hold or release the window
  // against the page shown). Going back loads a fresh document instead.
  webkit_settings_set_enable_page_cache(settings, FALSE);
  if (entry.userAgent) webkit_settings_set_user_agent(settings, entry.userAgent->c_str());
  return settings;
}

}  // namespace

Result<std::unique_ptr<WebViewHost>> WebViewHost::create(WebKitWebContext* context, const PendingWindow& pending,
                                                         WebViewEvents& events) {
  // The host's own words follow the message locale (LANGUAGE, LC_ALL,
  // LC_MESSAGES, LANG, as GLib reads them).
  const char* const* languages = g_get_language_names();
  const Language language = languageOfLocale(languages[0] != nullptr ? languages[0] : "");
  std::unique_ptr<WebViewHost> host(new WebViewHost(events, pending.contentAddress, language));
  host->content_ = GObjectHolder<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
  WebKitUserContentManager* content = host->content_.get();

  // Connect before registering, as WebKit advises, so no message is missed.
  // Texts are calls, answered through the engine's reply to each message.
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kTextHandler).c_str(),
                   G_CALLBACK(&WebViewHost::onTextMessage), host.get());
  g_signal_connect(content, (std::string("script-message-received::") + kCloseHandler).c_str(),
                   G_CALLBACK(&WebViewHost::onCloseMessage), host.get());
  g_signal_connect(content, (std::string("script-message-received::") + kLinkHandler).c_str(),
                   G_CALLBACK(&WebViewHost::onLinkMessage), host.get());
  bool registered =
      webkit_user_content_manager_register_script_message_handler_with_reply(content, kTextHandler, kHostWorld);
  for (const char* handler : {kCloseHandler, kLinkHandler}) {
    registered = registered &&
                 webkit_user_content_manager_register_script_message_handler_in_world(content, handler, kHostWorld);
  }
  if (!registered) return Error("failed to register the web view's message handlers");

  addScript(content, kRelayScript, kHostWorld);
  addScript(content, kCloseScript, nullptr);
  for (const auto& script : pending.initializationScripts) addScript(content, script.c_str(), nullptr);

  GObjectHolder<WebKitSettings> settings = GObjectHolder<WebKitSettings>::adopt(newSettings(pending.entry));
  // The view is a floating widget; the holder sinks it so it lives exactly
  // as long as this host, whatever its parent does.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings.get(), nullptr));
  host->view_ = GObjectHolder<WebKitWebView>::adopt(WEBKIT_WEB_VIEW(g_object_ref_sink(view)));
  host->documents_->view = view;
  if (pending.entry.transparent) {
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
  g_signal_connect(view, "decide-policy", G_CALLBACK(&WebViewHost::onDecidePolicy), host.get());
  g_signal_connect(view, "close", G_CALLBACK(&WebViewHost::onClose), host.get());
  g_signal_connect(view, "load-changed", G_CALLBACK(&WebViewHost::onLoadChanged), host.get());
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(&WebViewHost::onWebProcessTerminated), host.get());
  g_signal_connect(view, "load-failed", G_CALLBACK(&WebViewHost::onLoadFailed), host.get());
  g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(&WebViewHost::onResponsiveChanged),
                   host.get());
  return host;
}

WebViewHost::~WebViewHost() {
  stopBridge();
  if (view_) g_signal_handlers_disconnect_by_data(view_.get(), this);
}

void WebViewHost::load(const std::string& address) { webkit_web_view_load_uri(view_.get(), address.c_str()); }

void WebViewHost::evaluate(const std::string& script) {
  // Top document, page world; the result is not wanted.
  webkit_web_view_evaluate_javascript(view_.get(), script.data(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

std::string WebViewHost::uri() const {
  const gchar* uri = webkit_web_view_get_uri(view_.get());
  return uri != nullptr ? uri : "";
}

void WebViewHost::stopBridge() {
  if (bridgeStopped_) return;
  bridgeStopped_ = true;
  // The view is on its way out: no answer runs in it any more, no host page
  // is shown in it, and no held close waits for it.
  documents_->view = nullptr;
  cancelPendingHostPage();
  if (heldCloseTimer_ != 0) g_source_remove(std::exchange(heldCloseTimer_, 0));
  if (heldCloseProbe_) g_cancellable_cancel(heldCloseProbe_.get());
  heldCloseProbe_ = {};
  onHeldCloseHung_ = nullptr;
  g_signal_handlers_disconnect_by_data(content_.get(), this);
  for (const char* handler : kHandlers) {
    webkit_user_content_manager_unregister_script_message_handler_in_world(content_.get(), handler, kHostWorld);
  }
}

gboolean WebViewHost::onTextMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer self) {
  auto* host = static_cast<WebViewHost*>(self);
  // Only the relay posts here (the web view layer's own mouse texts end in
  // the relay); anything else is not ours and is dropped (the engine then
  // settles its promise with no value).
  auto relayed = readRelayedText(message);
  if (!relayed) return TRUE;
  host->largeTexts_.textArrived(relayed->text.size());
  host->events_.onPageText(relayed->documentUrl, relayed->text,
                           std::make_unique<ScriptMessageReply>(reply, jsc_value_get_context(message),
                                                                host->documents_));
  return TRUE;
}

void WebViewHost::onCloseMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer self) {
  static_cast<WebViewHost*>(self)->events_.onPageClose();
}

void WebViewHost::onLinkMessage(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer self) {
  auto* host = static_cast<WebViewHost*>(self);
  // Same shape as a text: [document URL, link].
  auto click = readRelayedText(webkit_javascript_result_get_js_value(message));
  if (!click) return;
  const std::string link(click->text);
  if (auto document = host->linkClicks_.clicked(link, click->documentUrl, LinkClickClaims::Clock::now())) {
    host->events_.onExternalNavigation(link, *document);
  }
}

void WebViewHost::onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  auto* host = static_cast<WebViewHost*>(self);
  ViewDocuments& documents = *host->documents_;
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      documents.navigating = true;
      break;
    case WEBKIT_LOAD_COMMITTED: {
      ++documents.committed;
      const gchar* uri = webkit_web_view_get_uri(view);
      documents.committedUrl = uri != nullptr ? uri : "";
      documents.navigating = false;
      host->recovery_.committed(documents.committedUrl, EngineRecovery::Clock::now());
      break;
    }
    case WEBKIT_LOAD_FINISHED:  // also after a load that failed before committing
      documents.navigating = false;
      break;
    default:
      break;
  }
}

void WebViewHost::onWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self) {
  auto* host = static_cast<WebViewHost*>(self);
  // Ended by the host itself (the view is being destroyed): nothing to bring back.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API || host->bridgeStopped_) return;
  // The document is gone with its process: the view shows none until the
  // next one commits, so nothing the host kept for the old one holds on.
  ++host->documents_->committed;
  host->documents_->committedUrl.clear();
  host->documents_->navigating = false;
  const char* why = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit" : "crashed";
  const auto step = host->recovery_.processEnded(EngineRecovery::Clock::now());
  if (std::holds_alternative<EngineRecovery::ReloadApplication>(step)) {
    std::fprintf(stderr, "qovin: the web process %s; loading the page again (%d of %d within a minute)\n", why,
                 host->recovery_.crashGuard().recentEnds(), CrashGuard::kLimit);
    host->cancelPendingHostPage();
    host->load(host->recovery_.contentAddress().href());
    return;
  }
  const HostPage& page = std::get<HostPage>(step);
  std::fprintf(stderr, "qovin: the web process %s (%d times within a minute); showing the host's page in %lld s\n",
               why, host->recovery_.crashGuard().recentEnds(), static_cast<long long>(page.showAfter.count()));
  host->showHostPage(page);
}

gboolean WebViewHost::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* failingUri, GError* error,
                                   gpointer self) {
  auto* host = static_cast<WebViewHost*>(self);
  // A load the host or the user stopped (a link handed to the desktop, a
  // download, a new navigation) is no failure. The engine reports only the
  // top document's loads here; a frame's failure stays inside its frame.
  if (error == nullptr || g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE) ||
      g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD) || failingUri == nullptr) {
    return FALSE;  // the engine's own handling
  }
  std::fprintf(stderr, "qovin: the page %s could not be loaded: %s\n", failingUri,
               error->message != nullptr ? error->message : "");
  host->showHostPage(host->recovery_.loadFailed(failingUri, error->message != nullptr ? error->message : "",
                                                EngineRecovery::Clock::now()));
  return TRUE;
}

void WebViewHost::showHostPage(const HostPage& page) {
  cancelPendingHostPage();
  if (page.showAfter.count() == 0) {
    // At about:blank: not the application's origin, so the bridge refuses
    // whatever runs there and the host's events never reach it.
    webkit_web_view_load_html(view_.get(), recovery_.html(page).c_str(), "about:blank");
    return;
  }
  // The view stays empty meanwhile: a web process that cannot live is not
  // started again at once. The page is shown as it is, without a delay.
  struct Pending {
    WebViewHost* host;
    HostPage page;
  };
  HostPage now = page;
  now.showAfter = std::chrono::seconds(0);
  pendingHostPage_ = g_timeout_add_seconds_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(page.showAfter.count()),
      [](gpointer data) -> gboolean {
        auto* pending = static_cast<Pending*>(data);
        pending->host->pendingHostPage_ = 0;
        pending->host->showHostPage(pending->page);
        return G_SOURCE_REMOVE;
      },
      new Pending{this, std::move(now)}, [](gpointer data) { delete static_cast<Pending*>(data); });
}

void WebViewHost::cancelPendingHostPage() {
  if (pendingHostPage_ != 0) g_source_remove(std::exchange(pendingHostPage_, 0));
}

void WebViewHost::watchHeldClose(std::function<void()> hung) {
  if (onHeldCloseHung_) return;
  onHeldCloseHung_ = std::move(hung);
  if (!webkit_web_view_get_is_web_process_responsive(view_.get())) {
    heldCloseHung();
    return;
  }
  heldCloseTimer_ = g_timeout_add_seconds(static_cast<guint>(kHungPageCloseWait.count()), &onHeldCloseTimer, this);
  // In the host's world, so nothing of the page's can answer for it: any
  // answer at all means the page's thread runs.
  heldCloseProbe_ = GObjectHolder<GCancellable>::adopt(g_cancellable_new());
  webkit_web_view_evaluate_javascript(
      view_.get(), "0", -1, kHostWorld, nullptr, heldCloseProbe_.get(),
      [](GObject* view, GAsyncResult* result, gpointer self) {
        GError* error = nullptr;
        JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
        const bool cancelled = error != nullptr && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
        if (value != nullptr) g_object_unref(value);
        if (error != nullptr) g_error_free(error);
        // Cancelled: the host is gone or the watch ended; nothing to touch.
        if (cancelled) return;
        auto* host = static_cast<WebViewHost*>(self);
        // Alive (or its process ended, which frees the close as well: the
        // document that held it is gone). The page keeps its hold.
        if (host->heldCloseTimer_ != 0) g_source_remove(std::exchange(host->heldCloseTimer_, 0));
        host->heldCloseProbe_ = {};
        host->onHeldCloseHung_ = nullptr;
      },
      this);
}

gboolean WebViewHost::onHeldCloseTimer(gpointer self) {
  auto* host = static_cast<WebViewHost*>(self);
  host->heldCloseTimer_ = 0;
  host->heldCloseHung();
  return G_SOURCE_REMOVE;
}

void WebViewHost::heldCloseHung() {
  if (heldCloseTimer_ != 0) g_source_remove(std::exchange(heldCloseTimer_, 0));
  if (heldCloseProbe_) g_cancellable_cancel(heldCloseProbe_.get());
  heldCloseProbe_ = {};
  if (auto hung = std::exchange(onHeldCloseHung_, nullptr)) {
    std::fprintf(stderr, "qovin: the page holding the close does not answer; closing\n");
    hung();  // may destroy this host
  }
}

void WebViewHost::onResponsiveChanged(WebKitWebView* view, GParamSpec*, gpointer self) {
  // Not answering is not ended: the document stays, with what the user
  // typed, and comes back by itself. Only a held close stops waiting for it.
  auto* host = static_cast<WebViewHost*>(self);
  if (webkit_web_view_get_is_web_process_responsive(view) || !host->onHeldCloseHung_) return;
  // From the main loop, not inside the view's own notification: closing
  // destroys the view.
  if (host->heldCloseTimer_ != 0) g_source_remove(host->heldCloseTimer_);
  host->heldCloseTimer_ = g_idle_add(&onHeldCloseTimer, host);
}

void WebViewHost::onClose(WebKitWebView*, gpointer self) {
  // The engine's own close (a cross-origin `top.close()`, or before our
  // script ran): the same as the page's request.
  static_cast<WebViewHost*>(self)->events_.onPageClose();
}

gboolean WebViewHost::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  auto* host = static_cast<WebViewHost*>(self);
  if (uri != nullptr && type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    // The user's own click or key on the host page's button asks for the
    // application; the page's timer does not.
    host->recovery_.navigationStarting(uri, webkit_navigation_action_is_user_gesture(action) != FALSE);
  }
  if (uri == nullptr || engineLoads(uri)) return FALSE;  // the engine's default
  webkit_policy_decision_ignore(decision);
  // Any frame may ask; only one that follows the top document's own click
  // on a link to this address goes on.
  if (auto document = host->linkClicks_.navigated(uri, LinkClickClaims::Clock::now())) {
    host->events_.onExternalNavigation(uri, *document);
  }
  return TRUE;
}

}  // namespace qovin::gtk
