#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "window/engine_recovery.h"
#include "window/platform.h"
#include "window/win32/webview2/com_handler.h"
#include "window/win32/webview2/drop_takeover.h"
#include "window/win32/webview2/webview2_interfaces.h"
#include "window/win32/win32_window.h"

namespace qovin::win32 {

// Starts environment creation (runtime_loader.h's createEnvironment; tests
// hand in an engine of their own).
using EnvironmentFactory = std::function<HRESULT(const std::optional<std::wstring>& userDataFolder,
                                                 webview2::ICoreWebView2EnvironmentOptions* options,
                                                 webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*
                                                     handler)>;

// The host's own page in the window itself, for when no engine is left to
// show one: the words and the "Try again" button (web_view_recovery.cpp).
struct NativeHostPage {
  HWND text = nullptr;
  HWND button = nullptr;
  HFONT font = nullptr;
  UINT dpi = USER_DEFAULT_SCREEN_DPI;  // the font's
};

// The engine objects of one window. Handlers hold it weakly, so a
// notification that arrives after the window closed finds nothing.
struct WebViewEngine : std::enable_shared_from_this<WebViewEngine> {
  webview2::ComPtr<webview2::ICoreWebView2Environment> environment;
  webview2::ComPtr<webview2::ICoreWebView2Controller> controller;
  webview2::ComPtr<webview2::ICoreWebView2> view;
  std::weak_ptr<WindowState> window;
  std::string windowOrigin;
  // With file drop on: our drop target on the engine's windows, and how
  // many later looks were spent on windows still without a target.
  std::unique_ptr<DropTakeover> drops;
  int lateDropLooks = 0;
  // Top-level navigations the host let go ahead: each brings a new
  // document, so this numbers the documents of the view.
  std::uint64_t navigations = 0;
  // What brings the page back (web_view_recovery.cpp): the address the
  // engine is told to load for the content address, the view's recovery
  // rules (kept across engines, so the ends of browser processes count with
  // those of the page's), a host's page waiting out its delay (the window's
  // kHostPageTimer), and the address of each top-level navigation under way
  // by its identifier (the completion names only the identifier).
  std::string contentHref;
  std::optional<EngineRecovery> recovery;
  std::optional<HostPage> delayedHostPage;
  std::map<std::uint64_t, std::string> startedNavigations;
  // The engine said the top document's render process stopped answering,
  // and nothing has shown it alive since (a completed script, a message, a
  // finished navigation, a new process).
  bool unresponsive = false;
  // The current environment's browser process ended (ProcessFailed, or the
  // environment's BrowserProcessExited), and whether the latter came: only
  // then has it let go of the data folder.
  bool browserGone = false;
  bool browserExited = false;
  // Why the latest start failed, when it did (startEngine).
  enum class StartFailure { None, Final, Retryable, BrowserGone };
  StartFailure startFailure = StartFailure::None;
  // The window is minimized: the view is hidden, so the engine throttles
  // the page and the page sees itself hidden.
  bool minimized = false;
  // What starting the engine again in the same window needs after its
  // browser process ended: the window's settings as at start-up and the
  // runtime's loader. The window procedure is subclassed once, before the
  // first start.
  std::shared_ptr<const PendingWindow> setup;
  EnvironmentFactory startEnvironment;
  bool subclassed = false;
  // An engine is being started (its waits dispatch messages): a request to
  // start one again meanwhile is the old engine's, and that start is its
  // answer.
  bool starting = false;
  NativeHostPage nativePage;
  // The environment's BrowserProcessExited registration, taken back only
  // after the rest (the event may still be awaited once the view is gone).
  std::function<void(WebViewEngine&)> environmentRemoval;
  // One per handler the engine holds for us, each taking it back with the
  // token its registration gave; run before the controller closes.
  std::vector<std::function<void(WebViewEngine&)>> removals;
  // The thread the engine's objects belong to (it answers calls from any
  // other with RPC_E_WRONG_THREAD), and scripts other threads asked to run
  // there, in order.
  DWORD thread = GetCurrentThreadId();
  HWND hwnd = nullptr;  // the window's handle, fixed at creation (read off-thread)
  std::mutex pendingScriptsMutex;
  std::deque<std::wstring> pendingScripts;
};

// Posted to the window to take over the drop targets of windows the engine
// created since the last look (it registers them after creating the window).
inline constexpr UINT kMsgRescanDropTargets = WM_APP + 3;
// Posted to the window when another thread queued a script to run.
inline constexpr UINT kMsgRunPendingScripts = WM_APP + 4;

// Posted to the window to start the engine again after its browser process
// ended (outside the engine's notification, which must not see its own
// objects go). A non-zero wParam: the user asked with "Try again", which the
// crash guard does not count.
inline constexpr UINT kMsgRestartEngine = WM_APP + 5;
// The control identifier of the native host page's "Try again" button.
inline constexpr int kTryAgainControlId = 0x5152;
// The window's timer that shows a host's page after its delay.
inline constexpr UINT_PTR kHostPageTimer = 0x51D2;
// Attempts at creating the environment and the controller, each from a new
// environment: a runtime update may remove the version a first attempt used.
inline constexpr int kStartAttempts = 3;
// How long a start after the browser process ended waits for its
// BrowserProcessExited, so that the new one finds the data folder free.
inline constexpr std::chrono::milliseconds kBrowserExitWait{3000};

// The WebView2 web view filling one window's client area.
class WebViewHost final : public WindowContent {
 public:
  // Creates the environment and the controller (each wait pumps the thread's
  // messages; a quit message cancels), then configures the view in the
  // documented order and starts loading the content address.
  static Result<std::unique_ptr<WebViewHost>> create(const Win32Window& window, const PendingWindow& pending,
                                                     const EnvironmentFactory& startEnvironment);
  ~WebViewHost() override;

  [[nodiscard]] Result<std::string> currentUrl() const override;
  [[nodiscard]] ShownDocument shownDocument() const override;
  Status evaluateScript(const std::string& script) override;
  void close() override;
  [[nodiscard]] bool pageUnresponsive() const override;
  bool probePage(std::function<void()> answered) override;

 private:
  explicit WebViewHost(std::shared_ptr<WebViewEngine> engine) : engine_(std::move(engine)) {}

  std::shared_ptr<WebViewEngine> engine_;
};

// The engine's answer to a failed call, for start-up's fatal report.
Error engineError(const std::string& what, HRESULT hr);

// Creates the environment and the controller in the engine's window with
// the engine's setup, configures the view in the documented order, loads the
// content address and takes over file drops: the one path of the first start
// and of every start after the browser process ended. A failed creation is
// tried again from a new environment, up to kStartAttempts in all, unless the
// engine answered ERROR_INVALID_STATE (options that differ from those of a
// browser process still running on the data folder: no new attempt can
// differ). Every wait ends when the browser process ends meanwhile
// (startFailure says so).
Status startEngine(const std::shared_ptr<WebViewEngine>& engine);
// Lets go of the engine's objects: every registration removed with its
// token, our drop targets revoked, the controller closed, the references
// dropped. The window and what the host keeps across engines stay.
void releaseEngine(WebViewEngine& engine);
// The view and controller part of that, which leaves the environment and its
// BrowserProcessExited registration (whose event a restart awaits).
void releaseView(WebViewEngine& engine);
// After the browser process ended: the old engine goes and a new one starts
// in the same window, unless the crash guard (or a failed start) shows the
// host's native page instead (web_view_recovery.cpp).
void restartEngine(const std::shared_ptr<WebViewEngine>& engine, bool userAsked);
// With no engine left to show a page, the window shows the host's words
// itself, with a button that starts the engine once more.
void showNativeHostPage(WebViewEngine& engine, HWND hwnd, HostPageReason reason, const std::string& detail);
// Lays the native host page out over the window's client area.
void layOutNativeHostPage(WebViewEngine& engine, HWND hwnd);
// Makes the native page's font for `dpi` (a new monitor's) and lays it out.
void rescaleNativeHostPage(WebViewEngine& engine, HWND hwnd, UINT dpi);
void removeNativeHostPage(WebViewEngine& engine);
// Shows the host's page that waited out its delay (kHostPageTimer).
void showDelayedHostPage(WebViewEngine& engine);

// Registration of the view's notifications (web_view_events.cpp).
Status registerWindowCloseRequest(const std::shared_ptr<WebViewEngine>& engine);
Status registerMessageHandler(const std::shared_ptr<WebViewEngine>& engine);
Status registerNavigationCheck(const std::shared_ptr<WebViewEngine>& engine);
Status registerHostScheme(const std::shared_ptr<WebViewEngine>& engine);
Status registerFocusNotifications(const std::shared_ptr<WebViewEngine>& engine);
// Process failures (as soon as the view exists), the environment's
// BrowserProcessExited (as soon as the environment exists), and failed or
// committed top-level loads (web_view_recovery.cpp).
Status registerProcessFailed(const std::shared_ptr<WebViewEngine>& engine);
Status registerBrowserProcessExited(const std::shared_ptr<WebViewEngine>& engine);
Status registerNavigationCompleted(const std::shared_ptr<WebViewEngine>& engine);
// Something the page did shows its render process answers again.
inline void pageAnswered(WebViewEngine& engine) { engine.unresponsive = false; }
// Notes the address of a top-level navigation the host let go ahead, and
// tells the recovery whether the user started it.
void noteNavigationStart(WebViewEngine& engine, std::uint64_t navigationId, std::string uri, bool userInitiated);
// Tells the engine to load the content address.
HRESULT loadApplication(WebViewEngine& engine);
// The plain words for a failed load's status, shown on the host's page.
std::string webErrorText(webview2::WebErrorStatus status, Language language);
Status subclassWindow(const std::shared_ptr<WebViewEngine>& engine, HWND hwnd);
// Runs the scripts other threads queued (on the engine's thread).
void runPendingScripts(WebViewEngine& engine);
// Takes over the drop targets of the engine's windows; while some window of
// the engine's has none yet, looks again a little later, a bounded number of
// times (the window's timer kLateDropLookTimer).
void scanDropTargets(WebViewEngine& engine, HWND hwnd);
inline constexpr UINT_PTR kLateDropLookTimer = 0x51D1;
inline constexpr UINT kLateDropLookMs = 1000;
inline constexpr int kLateDropLooks = 10;

// What the engine is told to load for a content address: a "data" address
// loads the text after its first comma; the host scheme's own form
// host://localhost/... becomes https://host.localhost/...
struct NavigationTarget {
  bool isDocumentText = false;
  std::string text;
};
NavigationTarget navigationTargetFor(const std::string& href);

}  // namespace qovin::win32
