// The view's notifications: page messages (with the web view layer's two
// mouse texts), navigation starts, the host scheme's requests, the page's own
// close request and focus; the window subclass and the file-drop takeover.
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include "window/win32/dpi.h"
#include "window/win32/webview2/web_view_host.h"
#include "window/win32/webview2/webview2_handlers.h"
#include "window/win32/wide_text.h"
#include "window/win32/window_rules.h"

namespace qovin::win32 {
namespace {

using namespace webview2;

constexpr const char* kMouseMoveText = "__WEBVIEW_MOUSE_MOVE__";
constexpr const char* kLeftMouseDownText = "__WEBVIEW_LEFT_MOUSE_DOWN__";
constexpr UINT_PTR kSubclassId = 1;

Status registered(HRESULT hr, const char* what) {
  if (FAILED(hr)) return engineError(what, hr);
  return {};
}

std::string takeString(LPWSTR text) {
  std::string result = text != nullptr ? toUtf8(text) : std::string();
  CoTaskMemFree(text);
  return result;
}

const wchar_t* cursorForEdge(LRESULT edge) {
  switch (edge) {
    case HTLEFT:
    case HTRIGHT:
      return IDC_SIZEWE;
    case HTTOP:
    case HTBOTTOM:
      return IDC_SIZENS;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
      return IDC_SIZENWSE;
    default:
      return IDC_SIZENESW;
  }
}

// Without a native frame the page's mouse texts stand in for the sizing
// border: on an edge the cursor shows the resize direction, and a left press
// there starts the system's own resize from that edge.
void onMouseText(const WindowState& window, bool leftDown) {
  HWND hwnd = window.hwnd;
  if (hwnd == nullptr || window.entry.decorated || !window.entry.resizable || IsZoomed(hwnd)) return;
  POINT cursor{};
  RECT rect{};
  if (!GetCursorPos(&cursor) || !GetWindowRect(hwnd, &rect)) return;
  const LRESULT edge = resizeEdgeAt(cursor, rect, dpiForWindow(hwnd));
  if (edge == HTCLIENT) return;
  SetCursor(LoadCursorW(nullptr, cursorForEdge(edge)));
  if (leftDown) {
    ReleaseCapture();
    PostMessageW(hwnd, WM_NCLBUTTONDOWN, static_cast<WPARAM>(edge), MAKELPARAM(cursor.x, cursor.y));
  }
}

// What the window does for the host's own pages and the engine's restarts,
// whatever engine it has at the moment. True when the message is handled.
bool onRecoveryMessage(WebViewEngine& engine, const std::shared_ptr<WebViewEngine>& shared, HWND hwnd, UINT message,
                       WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case kMsgRestartEngine:
      // The window may be gone when this returns (closed while the new
      // engine started): nothing of it is used after.
      restartEngine(shared, wParam != 0);
      return true;
    case WM_COMMAND:
      // The native host page's "Try again": started from the queue, not
      // inside the button's own notification, whose window goes.
      if (LOWORD(wParam) == kTryAgainControlId && HIWORD(wParam) == BN_CLICKED && engine.nativePage.button) {
        PostMessageW(hwnd, kMsgRestartEngine, 1, 0);
        return true;
      }
      return false;
    case WM_TIMER:
      if (wParam != kHostPageTimer) return false;
      showDelayedHostPage(engine);
      return true;
    default:
      return false;
  }
}

// The native host page's share of the window's messages (it draws on the
// window itself); never handled here, only followed.
void followForNativePage(WebViewEngine& engine, HWND hwnd, UINT message, WPARAM wParam) {
  switch (message) {
    case WM_SIZE:
      layOutNativeHostPage(engine, hwnd);
      break;
    case WM_DPICHANGED:
      rescaleNativeHostPage(engine, hwnd, LOWORD(wParam));
      break;
    case WM_SETFOCUS:
      // The keyboard reaches the button whenever the window gets the focus.
      if (engine.nativePage.button != nullptr) SetFocus(engine.nativePage.button);
      break;
    default:
      break;
  }
}

// The view's share of the window's messages; not while an engine starts,
// whose start sizes, shows and focuses its view itself once configured.
bool forwardToView(WebViewEngine& engine, HWND hwnd, UINT message, WPARAM wParam) {
  ICoreWebView2Controller& controller = *engine.controller.get();
  switch (message) {
    case WM_SIZE: {
      // Minimized, the view is hidden (the engine throttles its timers and
      // drawing, and the page sees itself hidden) and keeps its bounds.
      if (wParam == SIZE_MINIMIZED) {
        engine.minimized = true;
        (void)controller.put_IsVisible(FALSE);
        return false;
      }
      if (engine.minimized) {
        engine.minimized = false;
        (void)controller.put_IsVisible(TRUE);
      }
      RECT client{};
      GetClientRect(hwnd, &client);
      (void)controller.put_Bounds(client);
      return false;
    }
    case WM_SETFOCUS:
    case WM_ENTERSIZEMOVE:
      (void)controller.MoveFocus(kMoveFocusProgrammatic);
      return false;
    case WM_MOVE:
    case WM_MOVING:
      (void)controller.NotifyParentWindowPositionChanged();
      return false;
    case WM_PARENTNOTIFY:
      // Sent to every ancestor while a window is created inside ours; the
      // engine registers its drop target only after that, so look later.
      if (LOWORD(wParam) == WM_CREATE && engine.drops) {
        engine.lateDropLooks = 0;
        PostMessageW(hwnd, kMsgRescanDropTargets, 0, 0);
      }
      return false;
    case kMsgRescanDropTargets:
      scanDropTargets(engine, hwnd);
      return true;
    case WM_TIMER:
      if (wParam != kLateDropLookTimer) return false;
      KillTimer(hwnd, kLateDropLookTimer);
      scanDropTargets(engine, hwnd);
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK subclassProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                   DWORD_PTR data) {
  auto* weak = reinterpret_cast<std::weak_ptr<WebViewEngine>*>(data);
  auto engine = weak->lock();
  if (engine) {
    if (onRecoveryMessage(*engine, engine, hwnd, message, wParam, lParam)) return 0;
    switch (message) {
      case WM_ERASEBKGND:
        // The window has no background of its own: the web view covers it.
        if (engine->nativePage.text != nullptr) {
          RECT client{};
          GetClientRect(hwnd, &client);
          FillRect(reinterpret_cast<HDC>(wParam), &client, GetSysColorBrush(COLOR_WINDOW));
          return 1;
        }
        break;
      case WM_CTLCOLORSTATIC:
        if (engine->nativePage.text != nullptr && reinterpret_cast<HWND>(lParam) == engine->nativePage.text) {
          SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOW));
          SetTextColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_WINDOWTEXT));
          return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_WINDOW));
        }
        break;
      case kMsgRunPendingScripts:
        runPendingScripts(*engine);
        return 0;
      default:
        break;
    }
  }
  if (message == WM_NCDESTROY) {
    RemoveWindowSubclass(hwnd, subclassProcedure, id);
    delete weak;
    return DefSubclassProc(hwnd, message, wParam, lParam);
  }
  // The window procedure first (a new DPI's size and its "resized"), then
  // what the page and the view make of the message. The message may have
  // ended the window, and with it `weak`: only the engine held here is used.
  const LRESULT result = DefSubclassProc(hwnd, message, wParam, lParam);
  if (!engine || !IsWindow(hwnd)) return result;
  followForNativePage(*engine, hwnd, message, wParam);
  if (engine->controller && !engine->starting && forwardToView(*engine, hwnd, message, wParam)) return 0;
  return result;
}

}  // namespace

Status registerWindowCloseRequest(const std::shared_ptr<WebViewEngine>& engine) {
  std::weak_ptr<WindowState> weak = engine->window;
  auto handler = WindowCloseRequestedHandler::create([weak](ICoreWebView2*, IUnknown*) {
    // Destroyed right after this notification returns, never from inside
    // it, and without a close request.
    if (auto window = weak.lock(); window && window->hwnd != nullptr) {
      PostMessageW(window->hwnd, kMsgDestroyWithoutRequest, 0, 0);
    }
    return S_OK;
  });
  EventRegistrationToken token{};
  Status status = registered(engine->view->add_WindowCloseRequested(handler.get(), &token),
                             "failed to register for the page's close request");
  if (status.ok()) engine->removals.push_back([token](WebViewEngine& e) { (void)e.view->remove_WindowCloseRequested(token); });
  return status;
}

Status registerMessageHandler(const std::shared_ptr<WebViewEngine>& engine) {
  std::weak_ptr<WindowState> weak = engine->window;
  std::weak_ptr<WebViewEngine> weakEngine = engine;
  auto handler = WebMessageReceivedHandler::create([weak, weakEngine](ICoreWebView2*,
                                                                      ICoreWebView2WebMessageReceivedEventArgs* args) {
    if (auto alive = weakEngine.lock()) pageAnswered(*alive);
    auto window = weak.lock();
    if (!window || args == nullptr) return S_OK;
    LPWSTR raw = nullptr;
    // A message that is not a string is dropped.
    if (FAILED(args->TryGetWebMessageAsString(&raw)) || raw == nullptr) {
      CoTaskMemFree(raw);
      return S_OK;
    }
    std::string text = takeString(raw);
    if (text == kMouseMoveText || text == kLeftMouseDownText) {
      onMouseText(*window, text == kLeftMouseDownText);
      return S_OK;
    }
    // The origin check judges the document that posted, which the view's
    // own address no longer names once a navigation has committed. A
    // message without a readable source is judged as from nowhere.
    LPWSTR source = nullptr;
    std::string sender = SUCCEEDED(args->get_Source(&source)) ? takeString(source) : std::string();
    if (window->listener != nullptr) window->listener->onPageMessage(window->label, sender, text);
    return S_OK;
  });
  EventRegistrationToken token{};
  Status status =
      registered(engine->view->add_WebMessageReceived(handler.get(), &token), "failed to register the page message handler");
  if (status.ok()) engine->removals.push_back([token](WebViewEngine& e) { (void)e.view->remove_WebMessageReceived(token); });
  return status;
}

Status registerNavigationCheck(const std::shared_ptr<WebViewEngine>& engine) {
  // No navigation check is configured, so every navigation is allowed; the
  // hook stays so a configured check would see each target URL.
  auto allowed = [](const std::string&) { return true; };
  auto handler = NavigationStartingHandler::create(
      [allowed, weak = std::weak_ptr<WebViewEngine>(engine)](ICoreWebView2*,
                                                             ICoreWebView2NavigationStartingEventArgs* args) {
        if (args == nullptr) return S_OK;
        LPWSTR raw = nullptr;
        if (FAILED(args->get_Uri(&raw))) return S_OK;
        std::string uri = takeString(raw);
        if (!allowed(uri)) {
          (void)args->put_Cancel(TRUE);
          return S_OK;
        }
        // Counted when it starts rather than when it commits: the host's
        // per-document state then ends no later than the document does. A
        // navigation that goes nowhere (a download) counts too, which at
        // worst lets a page that repeats its page-load signal afterwards
        // empty its own listeners.
        auto alive = weak.lock();
        if (!alive) return S_OK;
        ++alive->navigations;
        // Its completion names only the identifier; a navigation without one
        // is never taken for the application's.
        BOOL userInitiated = FALSE;
        if (FAILED(args->get_IsUserInitiated(&userInitiated))) userInitiated = FALSE;
        UINT64 id = 0;
        if (SUCCEEDED(args->get_NavigationId(&id))) noteNavigationStart(*alive, id, std::move(uri), userInitiated != FALSE);
        return S_OK;
      });
  EventRegistrationToken token{};
  Status status =
      registered(engine->view->add_NavigationStarting(handler.get(), &token), "failed to register the navigation check");
  if (status.ok()) engine->removals.push_back([token](WebViewEngine& e) { (void)e.view->remove_NavigationStarting(token); });
  return status;
}

Status registerHostScheme(const std::shared_ptr<WebViewEngine>& engine) {
  HRESULT hr = engine->view->AddWebResourceRequestedFilter(L"https://host.*", kWebResourceContextAll);
  if (FAILED(hr)) return engineError("failed to register the host scheme", hr);
  // The program's content set is empty: every request to the host scheme is
  // answered as missing, naming the window origin as the allowed origin of
  // the answer. One answer is made now, so a request still gets it when no
  // new one can be made: an unanswered request would go to the network, and
  // the loopback address answers every *.localhost name.
  const std::wstring headers = L"Access-Control-Allow-Origin: " + toWide(engine->windowOrigin);
  auto missing = [headers](ICoreWebView2Environment& environment, ComPtr<ICoreWebView2WebResourceResponse>& response) {
    return environment.CreateWebResourceResponse(nullptr, 404, L"Not Found", headers.c_str(), response.put());
  };
  auto fallback = std::make_shared<ComPtr<ICoreWebView2WebResourceResponse>>();
  hr = missing(*engine->environment.get(), *fallback);
  if (FAILED(hr) || !*fallback) return engineError("failed to register the host scheme", FAILED(hr) ? hr : E_POINTER);
  std::weak_ptr<WebViewEngine> weak = engine;
  auto handler = WebResourceRequestedHandler::create(
      [weak, missing, fallback](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
        auto alive = weak.lock();
        if (!alive || !alive->environment || args == nullptr) return S_OK;
        ComPtr<ICoreWebView2WebResourceResponse> response;
        if (FAILED(missing(*alive->environment.get(), response)) || !response) response = fallback->share();
        (void)args->put_Response(response.get());
        return S_OK;
      });
  EventRegistrationToken token{};
  Status status =
      registered(engine->view->add_WebResourceRequested(handler.get(), &token), "failed to register the host scheme");
  if (status.ok()) engine->removals.push_back([token](WebViewEngine& e) { (void)e.view->remove_WebResourceRequested(token); });
  return status;
}

Status registerFocusNotifications(const std::shared_ptr<WebViewEngine>& engine) {
  std::weak_ptr<WindowState> weak = engine->window;
  auto reporter = [weak](bool focused) {
    return FocusChangedHandler::create([weak, focused](ICoreWebView2Controller*, IUnknown*) {
      if (auto window = weak.lock()) window->report(window_event::Focused{focused});
      return S_OK;
    });
  };
  auto got = reporter(true);
  auto lost = reporter(false);
  EventRegistrationToken gotToken{};
  Status status = registered(engine->controller->add_GotFocus(got.get(), &gotToken), "failed to register for focus");
  if (!status.ok()) return status;
  engine->removals.push_back([gotToken](WebViewEngine& e) { (void)e.controller->remove_GotFocus(gotToken); });
  EventRegistrationToken lostToken{};
  status = registered(engine->controller->add_LostFocus(lost.get(), &lostToken), "failed to register for focus");
  if (status.ok()) engine->removals.push_back([lostToken](WebViewEngine& e) { (void)e.controller->remove_LostFocus(lostToken); });
  return status;
}

void scanDropTargets(WebViewEngine& engine, HWND hwnd) {
  if (!engine.drops) return;
  // A failure leaves that window untaken; the next look retries it.
  (void)engine.drops->scan();
  if (engine.drops->awaitsTargets() && engine.lateDropLooks < kLateDropLooks) {
    ++engine.lateDropLooks;
    SetTimer(hwnd, kLateDropLookTimer, kLateDropLookMs, nullptr);
  }
}

Status subclassWindow(const std::shared_ptr<WebViewEngine>& engine, HWND hwnd) {
  auto* data = new std::weak_ptr<WebViewEngine>(engine);
  if (!SetWindowSubclass(hwnd, subclassProcedure, kSubclassId, reinterpret_cast<DWORD_PTR>(data))) {
    delete data;
    return Error("failed to subclass the window");
  }
  return {};
}

}  // namespace qovin::win32
