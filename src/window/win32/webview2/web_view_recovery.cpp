// The page comes back: after the engine's render process of the top document
// ends or stops answering, the content address again (the host's page once
// that loops); after its browser process ends, a new engine in the same
// window (the host's own page drawn by the window once that loops or the new
// engine cannot start); and after a failed top-level load of the
// application, the host's page with the reason and retries. Process failure
// kinds and error statuses as Microsoft's WebView2 SDK interface definition
// (WebView2.idl) documents them. The Windows program says nothing about any
// of it.
#include <algorithm>
#include <utility>

#include "window/win32/dpi.h"
#include "window/win32/webview2/web_view_host.h"
#include "window/win32/webview2/webview2_handlers.h"
#include "window/win32/wide_text.h"

namespace qovin::win32 {
namespace {

using namespace webview2;

// Far more than the navigations that can be under way at once; a completion
// that never came (the view closed) does not let the table grow.
constexpr std::size_t kMaxStartedNavigations = 64;

void showHostPage(WebViewEngine& engine, HostPageReason reason, std::string_view detail) {
  if (!engine.view || !engine.applicationAddress) return;
  const auto retryAfter = reason == HostPageReason::Unreachable ? engine.retries.next() : RetrySchedule::kFirst;
  // As a string, so the page is not in the application's origin: no bridge
  // call from it reaches the core, and none of the application's scripts run.
  const std::wstring page = toWide(hostPageHtml(reason, *engine.applicationAddress, detail, retryAfter));
  (void)engine.view->NavigateToString(page.c_str());
}

// The top document's render process ended or stopped answering: its document
// is gone, so the host's state for it ends now (a close request during
// recovery closes the window), and the content address loads again in the
// same view, which keeps the data folder and the login.
void recoverLostDocument(WebViewEngine& engine) {
  ++engine.navigations;
  if (engine.crashes.ended(CrashGuard::Clock::now()) == CrashGuard::Reaction::Reload) {
    (void)loadApplication(engine);
    return;
  }
  showHostPage(engine, HostPageReason::EngineEndedRepeatedly, {});
}

// Whether a failed top-level load is one the host's page replaces: not one
// the host or a newer navigation cancelled, not a page the server answered
// (whatever its status, or a login it asks for), and only the application's.
bool replacesFailure(WebViewEngine& engine, ICoreWebView2NavigationCompletedEventArgs& args, WebErrorStatus status,
                     const std::string& uri) {
  if (status == kWebErrorOperationCanceled || status == kWebErrorValidAuthenticationCredentialsRequired ||
      status == kWebErrorValidProxyAuthenticationRequired) {
    return false;
  }
  ComPtr<ICoreWebView2NavigationCompletedEventArgs> held = ComPtr<ICoreWebView2NavigationCompletedEventArgs>::retain(&args);
  ComPtr<ICoreWebView2NavigationCompletedEventArgs2> args2;
  int httpStatus = 0;
  if (SUCCEEDED(held.queryInterface(args2)) && SUCCEEDED(args2->get_HttpStatusCode(&httpStatus)) && httpStatus != 0) {
    return false;
  }
  return engine.applicationAddress && isApplicationAddress(*engine.applicationAddress, uri);
}

Status registered(HRESULT hr, const char* what) {
  if (FAILED(hr)) return engineError(what, hr);
  return {};
}

// With no engine left to show a page, the window shows the host's words
// itself, with a "Try again" that starts the engine once more. Nothing
// starts again by itself: an engine that cannot start or keeps ending would
// otherwise be started over and over.
void showNativeHostPage(WebViewEngine& engine, HWND hwnd, HostPageReason reason, const std::string& detail) {
  removeNativeHostPage(engine);
  const HostPageWords words = hostPageWords(reason);
  std::string text = words.headline + "\r\n\r\n" + words.advice;
  if (!detail.empty()) text += "\r\n\r\n" + detail;
  auto* instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE));
  NativeHostPage& page = engine.nativePage;
  page.text = CreateWindowExW(0, L"STATIC", toWide(text).c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX, 0,
                              0, 0, 0, hwnd, nullptr, instance, nullptr);
  page.button = CreateWindowExW(0, L"BUTTON", L"Try again", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0,
                                0, 0, 0, hwnd,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTryAgainControlId)), instance, nullptr);
  const int pixels = MulDiv(16, static_cast<int>(dpiForWindow(hwnd)), USER_DEFAULT_SCREEN_DPI);
  page.font = CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
  for (HWND control : {page.text, page.button}) {
    if (control != nullptr && page.font != nullptr) {
      SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(page.font), FALSE);
    }
  }
  layOutNativeHostPage(engine, hwnd);
  if (page.button != nullptr && GetFocus() == hwnd) SetFocus(page.button);
  InvalidateRect(hwnd, nullptr, TRUE);
}

}  // namespace

void layOutNativeHostPage(WebViewEngine& engine, HWND hwnd) {
  const NativeHostPage& page = engine.nativePage;
  if (page.text == nullptr) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  const int width = client.right;
  const int height = client.bottom;
  const UINT dpi = dpiForWindow(hwnd);
  const int buttonWidth = MulDiv(160, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
  const int buttonHeight = MulDiv(40, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
  // As the web page has it: the words from a tenth of the height down, the
  // button in the middle.
  const int top = height / 10;
  MoveWindow(page.text, width / 10, top, width - 2 * (width / 10), std::max(0, height / 2 - buttonHeight / 2 - top),
             TRUE);
  if (page.button != nullptr) {
    MoveWindow(page.button, (width - buttonWidth) / 2, (height - buttonHeight) / 2, buttonWidth, buttonHeight, TRUE);
  }
}

void removeNativeHostPage(WebViewEngine& engine) {
  NativeHostPage page = std::exchange(engine.nativePage, {});
  for (HWND control : {page.text, page.button}) {
    if (control != nullptr && IsWindow(control)) DestroyWindow(control);
  }
  if (page.font != nullptr) DeleteObject(page.font);
}

void restartEngine(const std::shared_ptr<WebViewEngine>& engine, bool userAsked) {
  // A request that comes while a new engine starts is the old engine's (no
  // notification of the new one can post before its start is done): that
  // start is its answer.
  if (engine->restarting) return;
  const std::shared_ptr<WindowState> window = engine->window.lock();
  if (!window || window->hwnd == nullptr || window->destroying) return;
  const HWND hwnd = window->hwnd;
  releaseEngine(*engine);
  removeNativeHostPage(*engine);
  // A browser process that ends again and again is not started over and
  // over: the crash guard the render process has counts these ends too.
  if (!userAsked && engine->crashes.ended(CrashGuard::Clock::now()) == CrashGuard::Reaction::ShowHostPage) {
    showNativeHostPage(*engine, hwnd, HostPageReason::EngineEndedRepeatedly, {});
    return;
  }
  engine->restarting = true;
  const Status started = startEngine(engine);
  engine->restarting = false;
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

void noteNavigationStart(WebViewEngine& engine, std::uint64_t navigationId, std::string uri) {
  if (engine.startedNavigations.size() >= kMaxStartedNavigations) engine.startedNavigations.clear();
  // A later start under the same identifier (as a redirect may bring) replaces the address.
  engine.startedNavigations[navigationId] = std::move(uri);
}

std::string webErrorText(WebErrorStatus status) {
  switch (status) {
    case kWebErrorHostNameNotResolved:
      return "The assistant's server name could not be found. The computer may be offline.";
    case kWebErrorDisconnected: return "The computer lost its network connection.";
    case kWebErrorServerUnreachable:
    case kWebErrorCannotConnect: return "The assistant's server could not be reached.";
    case kWebErrorTimeout: return "The assistant's server took too long to answer.";
    case kWebErrorConnectionAborted:
    case kWebErrorConnectionReset: return "The connection to the assistant's server was interrupted.";
    case kWebErrorCertificateCommonNameIsIncorrect:
    case kWebErrorCertificateExpired:
    case kWebErrorClientCertificateContainsErrors:
    case kWebErrorCertificateRevoked:
    case kWebErrorCertificateIsInvalid:
      return "The secure connection to the assistant's server failed: its certificate is not valid.";
    case kWebErrorHttpInvalidServerResponse: return "The assistant's server sent an answer that could not be read.";
    case kWebErrorRedirectFailed: return "The assistant's server sent the request on to an address that failed.";
    default: return "The assistant's page could not be loaded.";
  }
}

Status registerRecovery(const std::shared_ptr<WebViewEngine>& engine) {
  std::weak_ptr<WebViewEngine> weak = engine;
  auto failed = ProcessFailedHandler::create([weak](ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
    auto alive = weak.lock();
    ProcessFailedKind kind{};
    if (!alive || args == nullptr || FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
    switch (kind) {
      case kRenderProcessExited:
      case kRenderProcessUnresponsive:
        recoverLostDocument(*alive);
        break;
      case kBrowserProcessExited:
        // The view is closed for good and its document went with it: the
        // host's state for that document ends now (a close request closes
        // the window), and a new engine starts in the same window once this
        // notification has returned.
        ++alive->navigations;
        PostMessageW(alive->hwnd, kMsgRestartEngine, 0, 0);
        break;
      default:
        // A frame's render process, the GPU, utility and helper processes:
        // the runtime starts them again itself and the top document stays.
        break;
    }
    return S_OK;
  });
  EventRegistrationToken failedToken{};
  Status status = registered(engine->view->add_ProcessFailed(failed.get(), &failedToken),
                             "failed to register for the engine's process failures");
  if (!status.ok()) return status;
  engine->removals.push_back([failedToken](WebViewEngine& e) { (void)e.view->remove_ProcessFailed(failedToken); });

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
          // The application answered again: a later failure waits the shortest time.
          if (alive->applicationAddress && isApplicationAddress(*alive->applicationAddress, uri)) alive->retries.reset();
          return S_OK;
        }
        WebErrorStatus error{};
        if (FAILED(args->get_WebErrorStatus(&error)) || !replacesFailure(*alive, *args, error, uri)) return S_OK;
        showHostPage(*alive, HostPageReason::Unreachable, webErrorText(error));
        return S_OK;
      });
  EventRegistrationToken completedToken{};
  status = registered(engine->view->add_NavigationCompleted(completed.get(), &completedToken),
                      "failed to register for completed navigations");
  if (status.ok()) {
    engine->removals.push_back(
        [completedToken](WebViewEngine& e) { (void)e.view->remove_NavigationCompleted(completedToken); });
  }
  return status;
}

}  // namespace qovin::win32
