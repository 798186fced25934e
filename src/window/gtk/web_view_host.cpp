#include "window/gtk/web_view_host.h"

#include <array>
#include <string_view>

#include "window/gtk/relayed_text.h"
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
  std::unique_ptr<WebViewHost> host(new WebViewHost(events));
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
  // The view is on its way out: no answer runs in it any more.
  documents_->view = nullptr;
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
  ViewDocuments& documents = *static_cast<WebViewHost*>(self)->documents_;
  switch (event) {
    case WEBKIT_LOAD_STARTED:
      documents.navigating = true;
      break;
    case WEBKIT_LOAD_COMMITTED: {
      ++documents.committed;
      const gchar* uri = webkit_web_view_get_uri(view);
      documents.committedUrl = uri != nullptr ? uri : "";
      documents.navigating = false;
      break;
    }
    case WEBKIT_LOAD_FINISHED:  // also after a load that failed before committing
      documents.navigating = false;
      break;
    default:
      break;
  }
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
  if (uri == nullptr || engineLoads(uri)) return FALSE;  // the engine's default
  webkit_policy_decision_ignore(decision);
  // Any frame may ask; only one that follows the top document's own click
  // on a link to this address goes on.
  auto* host = static_cast<WebViewHost*>(self);
  if (auto document = host->linkClicks_.navigated(uri, LinkClickClaims::Clock::now())) {
    host->events_.onExternalNavigation(uri, *document);
  }
  return TRUE;
}

}  // namespace qovin::gtk
