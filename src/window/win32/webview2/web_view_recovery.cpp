// The page comes back: after the engine's render process of the top document
// ends, the content address again (the host's page once that loops, and
// again after a growing delay whenever the host page's own process ends);
// after its browser process ends, a new engine in the same window once the
// old one has let go of the data folder (the host's own page drawn by the
// window once that loops or the new engine cannot start); and after a failed
// top-level load of any site, the host's page with the reason (retrying by
// itself only for the application). A render process that only stops
// answering is left alone: its document and the user's typing are still
// there when it recovers. Process failure kinds and error statuses as
// Microsoft's WebView2 SDK interface definition (WebView2.idl) documents
// them. The Windows program says nothing about any of it.
#include <utility>
#include <variant>

#include "window/win32/webview2/pumping_wait.h"
#include "window/win32/webview2/web_view_host.h"
#include "window/win32/webview2/webview2_handlers.h"
#include "window/win32/wide_text.h"

namespace qovin::win32 {
namespace {

using namespace webview2;

// Far more than the navigations that can be under way at once; a completion
// that never came (the view closed) does not let the table grow.
constexpr std::size_t kMaxStartedNavigations = 64;

EngineRecovery::Clock::time_point now() { return EngineRecovery::Clock::now(); }

void cancelDelayedHostPage(WebViewEngine& engine) {
  engine.delayedHostPage.reset();
  if (engine.hwnd != nullptr && IsWindow(engine.hwnd)) KillTimer(engine.hwnd, kHostPageTimer);
}

void showHostPage(WebViewEngine& engine, const HostPage& page) {
  cancelDelayedHostPage(engine);
  if (!engine.view || !engine.recovery) return;
  // As a string, so the page is not in the application's origin: no bridge
  // call from it reaches the core, and none of the application's scripts run.
  const std::wstring html = toWide(engine.recovery->html(page));
  (void)engine.view->NavigateToString(html.c_str());
}

// The top document's render process ended: its document is gone, so the
// host's state for it ends now (a close request during recovery closes the
// window), and the content address loads again in the same view, which
// keeps the data folder and the login; or the host's page shows, at once or
// after its delay (the view shows the engine's own sad page meanwhile).
void recoverLostDocument(WebViewEngine& engine) {
  ++engine.navigations;
  pageAnswered(engine);  // a new process starts
  if (!engine.recovery) return;
  const EngineRecovery::Step step = engine.recovery->processEnded(now());
  const auto* page = std::get_if<HostPage>(&step);
  if (page == nullptr) {
    cancelDelayedHostPage(engine);
    (void)loadApplication(engine);
    return;
  }
  if (page->showAfter.count() <= 0) {
    showHostPage(engine, *page);
    return;
  }
  cancelDelayedHostPage(engine);
  engine.delayedHostPage = *page;
  const auto delay = std::chrono::duration_cast<std::chrono::milliseconds>(page->showAfter);
  SetTimer(engine.hwnd, kHostPageTimer, static_cast<UINT>(delay.count()), nullptr);
}

// Whether a failed top-level load is one the host's page replaces: not one
// the host or a newer navigation cancelled, not a page the server answered
// (whatever its status, or a login it asks for), and not the host's own page.
bool replacesFailure(ICoreWebView2NavigationCompletedEventArgs& args, WebErrorStatus status, const std::string& uri) {
  if (status == kWebErrorOperationCanceled || status == kWebErrorValidAuthenticationCredentialsRequired ||
      status == kWebErrorValidProxyAuthenticationRequired) {
    return false;
  }
  if (uri.empty() || uri.rfind("about:", 0) == 0 || uri.rfind("data:", 0) == 0) return false;
  ComPtr<ICoreWebView2NavigationCompletedEventArgs> held = ComPtr<ICoreWebView2NavigationCompletedEventArgs>::retain(&args);
  ComPtr<ICoreWebView2NavigationCompletedEventArgs2> args2;
  int httpStatus = 0;
  return !(SUCCEEDED(held.queryInterface(args2)) && SUCCEEDED(args2->get_HttpStatusCode(&httpStatus)) &&
           httpStatus != 0);
}

Status registered(HRESULT hr, const char* what) {
  if (FAILED(hr)) return engineError(what, hr);
  return {};
}

}  // namespace

void showDelayedHostPage(WebViewEngine& engine) {
  if (engine.hwnd != nullptr) KillTimer(engine.hwnd, kHostPageTimer);
  std::optional<HostPage> page = std::exchange(engine.delayedHostPage, std::nullopt);
  if (page) showHostPage(engine, *page);
}

void restartEngine(const std::shared_ptr<WebViewEngine>& engine, bool userAsked) {
  // A request that comes while an engine starts is the old engine's (no
  // notification of the new one can post before its start is done): that
  // start is its answer.
  if (engine->starting) return;
  const std::shared_ptr<WindowState> window = engine->window.lock();
  if (!window || window->hwnd == nullptr || window->destroying) return;
  const HWND hwnd = window->hwnd;
  releaseView(*engine);
  removeNativeHostPage(*engine);
  if (userAsked) {
    // The user's own "Try again": once the application it brings commits,
    // the crash guard counts afresh.
    if (engine->recovery) engine->recovery->navigationStarting(engine->recovery->contentAddress().href(), true);
  } else if (engine->recovery) {
    // A browser process that ends again and again is not started over and
    // over: the crash guard the render process has counts these ends too.
    const EngineRecovery::Step step = engine->recovery->processEnded(now());
    if (std::holds_alternative<HostPage>(step)) {
      releaseEngine(*engine);
      showNativeHostPage(*engine, hwnd, HostPageReason::EngineEndedRepeatedly, {});
      return;
    }
  }
  engine->starting = true;
  // The ended browser process holds the data folder until its
  // BrowserProcessExited; a new one started before would find it taken.
  // Bounded: an event that never comes costs a moment, not the window.
  if (engine->browserGone && !engine->browserExited && engine->environmentRemoval) {
    (void)waitPumping([&] { return engine->browserExited; }, *window, "waiting for the browser process to end",
                      kBrowserExitWait);
  }
  releaseEngine(*engine);
  Status started = window->hwnd != nullptr && !window->destroying ? startEngine(engine) : Status{};
  engine->starting = false;
  if (window->hwnd == nullptr || window->destroying) {
    // Closed while the engine started: its teardown let go of the engine;
    // what the start made after that goes now.
    releaseEngine(*engine);
    return;
  }
  if (!started.ok()) {
    // Start-up's fatal exit would take the user's window away while the
    // runtime may well start on the next attempt: the window stays, with
    // the reason and the user's "Try again".
    releaseEngine(*engine);
    showNativeHostPage(*engine, hwnd, HostPageReason::EngineNotStarted, started.error().describe());
  }
}

HRESULT loadApplication(WebViewEngine& engine) {
  if (!engine.view) return E_UNEXPECTED;
  const NavigationTarget target = navigationTargetFor(engine.contentHref);
  const std::wstring address = toWide(target.text);
  return target.isDocumentText ? engine.view->NavigateToString(address.c_str())
                               : engine.view->Navigate(address.c_str());
}

void noteNavigationStart(WebViewEngine& engine, std::uint64_t navigationId, std::string uri, bool userInitiated) {
  // The engine calls the host's own loads user-initiated too; the host loads
  // the application by itself only while the guard is not tripped, where
  // the user's request changes nothing.
  if (engine.recovery) engine.recovery->navigationStarting(uri, userInitiated);
  if (engine.startedNavigations.size() >= kMaxStartedNavigations) engine.startedNavigations.clear();
  // A later start under the same identifier (as a redirect may bring) replaces the address.
  engine.startedNavigations[navigationId] = std::move(uri);
}

std::string webErrorText(WebErrorStatus status, Language language) {
  const LoadFailure failure = [status] {
    switch (status) {
      case kWebErrorHostNameNotResolved: return LoadFailure::NameNotResolved;
      case kWebErrorDisconnected: return LoadFailure::Disconnected;
      case kWebErrorServerUnreachable:
      case kWebErrorCannotConnect: return LoadFailure::ServerUnreachable;
      case kWebErrorTimeout: return LoadFailure::Timeout;
      case kWebErrorConnectionAborted:
      case kWebErrorConnectionReset: return LoadFailure::ConnectionInterrupted;
      case kWebErrorCertificateCommonNameIsIncorrect:
      case kWebErrorCertificateExpired:
      case kWebErrorClientCertificateContainsErrors:
      case kWebErrorCertificateRevoked:
      case kWebErrorCertificateIsInvalid: return LoadFailure::CertificateInvalid;
      case kWebErrorHttpInvalidServerResponse: return LoadFailure::BadResponse;
      case kWebErrorRedirectFailed: return LoadFailure::RedirectFailed;
      default: return LoadFailure::Other;
    }
  }();
  return std::string(loadFailureWords(failure, language));
}

Status registerProcessFailed(const std::shared_ptr<WebViewEngine>& engine) {
  std::weak_ptr<WebViewEngine> weak = engine;
  auto failed = ProcessFailedHandler::create([weak](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
    auto alive = weak.lock();
    ProcessFailedKind kind{};
    if (!alive || args == nullptr || FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
    switch (kind) {
      case kRenderProcessExited:
        recoverLostDocument(*alive);
        break;
      case kRenderProcessUnresponsive:
        // Busy, not ended: the runtime repeats this every few seconds while
        // a long script runs or the system is loaded, and the document (with
        // whatever the user typed) is still there when it recovers. Only a
        // close the page holds meanwhile is no longer the page's to hold.
        alive->unresponsive = true;
        break;
      case kBrowserProcessExited:
        // The view is closed for good and its document went with it: the
        // host's state for that document ends now (a close request closes
        // the window), and a new engine starts in the same window once this
        // notification has returned. During a start, its waits end instead.
        ++alive->navigations;
        alive->browserGone = true;
        if (!alive->starting) PostMessageW(alive->hwnd, kMsgRestartEngine, 0, 0);
        break;
      default:
        // A frame's render process, the GPU, utility and helper processes:
        // the runtime starts them again itself and the top document stays.
        break;
    }
    return S_OK;
  });
  EventRegistrationToken token{};
  Status status = registered(engine->view->add_ProcessFailed(failed.get(), &token),
                             "failed to register for the engine's process failures");
  if (status.ok()) engine->removals.push_back([token](WebViewEngine& e) { (void)e.view->remove_ProcessFailed(token); });
  return status;
}

Status registerBrowserProcessExited(const std::shared_ptr<WebViewEngine>& engine) {
  // An older runtime has no such event: its restart waits for nothing and
  // its start-up waits end with the window.
  auto environment5 = std::make_shared<ComPtr<ICoreWebView2Environment5>>();
  if (FAILED(engine->environment.queryInterface(*environment5))) return {};
  std::weak_ptr<WebViewEngine> weak = engine;
  auto exited = BrowserProcessExitedHandler::create([weak](ICoreWebView2Environment*,
                                                           ICoreWebView2BrowserProcessExitedEventArgs*) {
    if (auto alive = weak.lock()) {
      alive->browserGone = true;
      alive->browserExited = true;
    }
    return S_OK;
  });
  EventRegistrationToken token{};
  Status status = registered((*environment5)->add_BrowserProcessExited(exited.get(), &token),
                             "failed to register for the end of the engine's browser process");
  if (status.ok()) {
    engine->environmentRemoval = [environment5, token](WebViewEngine&) {
      (void)(*environment5)->remove_BrowserProcessExited(token);
    };
  }
  return status;
}

Status registerNavigationCompleted(const std::shared_ptr<WebViewEngine>& engine) {
  std::weak_ptr<WebViewEngine> weak = engine;
  auto completed =
      NavigationCompletedHandler::create([weak](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
        auto alive = weak.lock();
        UINT64 id = 0;
        if (!alive || args == nullptr || FAILED(args->get_NavigationId(&id))) return S_OK;
        std::string uri;
        if (auto started = alive->startedNavigations.find(id); started != alive->startedNavigations.end()) {
          uri = std::move(started->second);
          alive->startedNavigations.erase(started);
        }
        BOOL success = FALSE;
        if (FAILED(args->get_IsSuccess(&success))) return S_OK;
        if (success) {
          // The document is in: the closest this event comes to its commit
          // (ContentLoading would need two more interfaces for a moment's
          // difference, and a load that ends before it completes is no
          // document the user has).
          pageAnswered(*alive);
          if (alive->recovery) alive->recovery->committed(uri, now());
          return S_OK;
        }
        WebErrorStatus error{};
        if (!alive->recovery || FAILED(args->get_WebErrorStatus(&error)) || !replacesFailure(*args, error, uri)) {
          return S_OK;
        }
        showHostPage(*alive, alive->recovery->loadFailed(uri, webErrorText(error, alive->recovery->language()), now()));
        return S_OK;
      });
  EventRegistrationToken token{};
  Status status = registered(engine->view->add_NavigationCompleted(completed.get(), &token),
                             "failed to register for completed navigations");
  if (status.ok()) {
    engine->removals.push_back([token](WebViewEngine& e) { (void)e.view->remove_NavigationCompleted(token); });
  }
  return status;
}

}  // namespace qovin::win32
