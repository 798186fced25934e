#include "window/win32/webview2/web_view_host.h"

#include <cstdio>
#include <functional>
#include <utility>

#include "window/win32/webview2/environment_options.h"
#include "window/win32/webview2/pumping_wait.h"
#include "window/win32/webview2/webview2_handlers.h"
#include "window/win32/wide_text.h"

namespace qovin::win32 {
namespace {

using namespace webview2;

// The outcome of one asynchronous engine call.
template <typename T>
struct Completion {
  bool done = false;
  HRESULT result = E_PENDING;
  ComPtr<T> value;
};

bool isWindows7() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  auto getVersion = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof(info);
  if (getVersion == nullptr || getVersion(&info) != 0) return false;
  return info.dwMajorVersion == 6 && info.dwMinorVersion == 1;
}

// A failed creation step: worth another attempt from a new environment
// unless the engine answered ERROR_INVALID_STATE, which no new attempt can
// change (options that differ from those of a browser process still running
// on the same data folder).
Error failedStep(WebViewEngine& engine, const std::string& what, HRESULT hr) {
  engine.startFailure = hr == HRESULT_FROM_WIN32(ERROR_INVALID_STATE) ? WebViewEngine::StartFailure::Final
                                                                       : WebViewEngine::StartFailure::Retryable;
  return engineError(what, hr);
}

// Waits for an engine step that ends either with its completion or with the
// end of the browser process (after which nothing it had still to complete
// arrives).
Status waitForEngine(WebViewEngine& engine, const WindowState& window, const std::function<bool()>& done,
                     const std::string& what) {
  Status waited = waitPumping([&] { return engine.browserGone || done(); }, window, what);
  if (!waited.ok()) return waited;
  if (engine.browserGone) {
    engine.startFailure = WebViewEngine::StartFailure::BrowserGone;
    return Error(what, {"the engine's browser process ended"});
  }
  return {};
}

Result<ComPtr<ICoreWebView2Environment>> createEnvironmentFor(WebViewEngine& engine, const WindowState& window) {
  const PendingWindow& pending = *engine.setup;
  const std::string arguments = pending.entry.browserArgs.value_or(toUtf8(kDefaultBrowserArguments));
  auto options = EnvironmentOptions::create(userDefaultUiLanguageName(), toWide(arguments));
  auto outcome = std::make_shared<Completion<ICoreWebView2Environment>>();
  auto handler = EnvironmentCompletedHandler::create([outcome](HRESULT hr, ICoreWebView2Environment* created) {
    outcome->result = hr;
    outcome->value = ComPtr<ICoreWebView2Environment>::retain(created);
    outcome->done = true;
    return S_OK;
  });
  std::optional<std::wstring> dataFolder;
  if (pending.dataFolder) dataFolder = toWide(*pending.dataFolder);
  constexpr const char* kWhat = "failed to create the WebView2 environment";
  // The loader's own refusal (no runtime found, no data folder) is final.
  const HRESULT started = engine.startEnvironment(dataFolder, options.get(), handler.get());
  if (FAILED(started)) return engineError(kWhat, started);
  Status waited = waitPumping([&] { return outcome->done; }, window, kWhat);
  if (!waited.ok()) return waited.error();
  if (FAILED(outcome->result) || !outcome->value) {
    return failedStep(engine, kWhat, FAILED(outcome->result) ? outcome->result : E_FAIL);
  }
  return std::move(outcome->value);
}

Result<ComPtr<ICoreWebView2Controller>> createController(WebViewEngine& engine, const WindowState& window) {
  auto outcome = std::make_shared<Completion<ICoreWebView2Controller>>();
  auto handler = ControllerCompletedHandler::create([outcome](HRESULT hr, ICoreWebView2Controller* created) {
    outcome->result = hr;
    outcome->value = ComPtr<ICoreWebView2Controller>::retain(created);
    outcome->done = true;
    return S_OK;
  });
  constexpr const char* kWhat = "failed to create the WebView2 controller";
  const HRESULT started = engine.environment->CreateCoreWebView2Controller(window.hwnd, handler.get());
  if (FAILED(started)) return failedStep(engine, kWhat, started);
  Status waited = waitForEngine(engine, window, [&] { return outcome->done; }, kWhat);
  if (!waited.ok()) return waited.error();
  if (FAILED(outcome->result) || !outcome->value) {
    return failedStep(engine, kWhat, FAILED(outcome->result) ? outcome->result : E_FAIL);
  }
  return std::move(outcome->value);
}

// A script's result is not used; that the page ran it shows its render
// process answers (and `answered` hears of it).
ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> signOfLifeHandler(const std::shared_ptr<WebViewEngine>& engine,
                                                                     std::function<void()> answered = nullptr) {
  return ExecuteScriptCompletedHandler::create(
      [weak = std::weak_ptr<WebViewEngine>(engine), answered = std::move(answered)](HRESULT hr, LPCWSTR) {
        auto alive = weak.lock();
        if (!alive || FAILED(hr)) return S_OK;
        pageAnswered(*alive);
        if (answered) answered();
        return S_OK;
      });
}

Status check(HRESULT hr, const char* what) {
  if (FAILED(hr)) return engineError(what, hr);
  return {};
}

Status configure(const std::shared_ptr<WebViewEngine>& shared, const PendingWindow& pending);

// One attempt: a new environment, its controller, the view configured.
Status startOnce(const std::shared_ptr<WebViewEngine>& engine, const std::shared_ptr<WindowState>& state) {
  engine->browserGone = false;
  engine->browserExited = false;
  auto environment = createEnvironmentFor(*engine, *state);
  if (!environment.ok()) return environment.error();
  engine->environment = std::move(environment).value();
  // Before anything else waits on the engine: a browser process that ends
  // from here on ends every wait.
  if (Status registered = registerBrowserProcessExited(engine); !registered.ok()) return registered;
  auto controller = createController(*engine, *state);
  if (!controller.ok()) return controller.error();
  engine->controller = std::move(controller).value();

  const PendingWindow& pending = *engine->setup;
  Status configured = configure(engine, pending);
  if (!configured.ok()) return configured;
  if (pending.entry.fileDrop && state->dropTarget) {
    engine->drops = std::make_unique<DropTakeover>(state->hwnd, ComPtr<IDropTarget>::retain(state->dropTarget.get()));
    // A window of the engine's that refuses the takeover, or ends while it
    // runs, keeps the engine's own drop handling until the next re-scan; a
    // drag-and-drop registration is no reason to refuse to start.
    scanDropTargets(*engine, state->hwnd);
  }
  return registerFocusNotifications(engine);
}

}  // namespace

Error engineError(const std::string& what, HRESULT hr) {
  char code[16];
  std::snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(hr));
  return Error(what, {systemErrorText(static_cast<unsigned long>(hr)) + " (HRESULT " + code + ")"});
}

NavigationTarget navigationTargetFor(const std::string& href) {
  if (href.rfind("data:", 0) == 0) {
    const std::size_t comma = href.find(',');
    return {true, comma == std::string::npos ? std::string() : href.substr(comma + 1)};
  }
  constexpr std::string_view kHostForm = "host://localhost";
  if (href.rfind(kHostForm, 0) == 0) return {false, "https://host.localhost" + href.substr(kHostForm.size())};
  return {false, href};
}

Result<std::unique_ptr<WebViewHost>> WebViewHost::create(const Win32Window& window, const PendingWindow& pending,
                                                         const EnvironmentFactory& startEnvironment) {
  const std::shared_ptr<WindowState>& state = window.state();
  auto engine = std::make_shared<WebViewEngine>();
  engine->window = state;
  engine->hwnd = state->hwnd;
  engine->windowOrigin = pending.windowOrigin;
  engine->setup = std::make_shared<const PendingWindow>(pending);
  engine->startEnvironment = startEnvironment;
  engine->contentHref = pending.contentAddress.href();
  const NavigationTarget target = navigationTargetFor(engine->contentHref);
  // The recovery judges the addresses the engine reports: the host scheme's
  // under its https form, a document given as text under the content address.
  if (auto address = target.isDocumentText ? std::optional<Url>(pending.contentAddress) : Url::parse(target.text)) {
    engine->recovery.emplace(std::move(*address), userLanguage());
  }
  // Owned from here, so a failed start lets go of what it made.
  std::unique_ptr<WebViewHost> host(new WebViewHost(engine));
  // Before the start, so that the host's own page can answer its button
  // should the start end with it.
  if (Status subclassed = subclassWindow(engine, state->hwnd); !subclassed.ok()) return subclassed.error();
  engine->subclassed = true;
  engine->starting = true;
  Status started = startEngine(engine);
  engine->starting = false;
  if (started.ok()) return host;
  if (engine->startFailure == WebViewEngine::StartFailure::BrowserGone && state->hwnd != nullptr &&
      !state->destroying) {
    // The runtime was there and started: its browser process ended on the
    // way. The window stays, with the reason and the user's "Try again",
    // as after any later end.
    releaseEngine(*engine);
    showNativeHostPage(*engine, state->hwnd, HostPageReason::EngineNotStarted, started.error().describe());
    return host;
  }
  return started.error();
}

Status startEngine(const std::shared_ptr<WebViewEngine>& engine) {
  for (int attempt = 1;; ++attempt) {
    const std::shared_ptr<WindowState> state = engine->window.lock();
    if (!state || state->hwnd == nullptr || state->destroying) return Error("the window was destroyed");
    // Whatever fails without saying otherwise is final.
    engine->startFailure = WebViewEngine::StartFailure::Final;
    Status started = startOnce(engine, state);
    if (started.ok()) {
      engine->startFailure = WebViewEngine::StartFailure::None;
      return started;
    }
    if (engine->startFailure != WebViewEngine::StartFailure::Retryable || attempt == kStartAttempts) return started;
    releaseEngine(*engine);
  }
}

namespace {

Status configure(const std::shared_ptr<WebViewEngine>& shared, const PendingWindow& pending) {
  WebViewEngine& engine = *shared;
  auto window = engine.window.lock();
  if (!window || window->hwnd == nullptr) return Error("the window was destroyed");
  const WindowEntry& entry = pending.entry;

  Status status = check(engine.controller->get_CoreWebView2(engine.view.put()), "failed to get the web view");
  if (!status.ok()) return status;
  // Before anything else waits on the engine: a process that ends from
  // here on is heard of.
  if (!(status = registerProcessFailed(shared)).ok()) return status;

  if (entry.theme) {
    // Reaching the profile needs a newer runtime; an older one keeps "auto".
    ComPtr<ICoreWebView2_13> view13;
    ComPtr<ICoreWebView2Profile> profile;
    if (SUCCEEDED(engine.view.queryInterface(view13)) && SUCCEEDED(view13->get_Profile(profile.put())) && profile) {
      status = check(profile->put_PreferredColorScheme(*entry.theme == Theme::Dark ? kColorSchemeDark
                                                                                    : kColorSchemeLight),
                     "failed to set the preferred colour scheme");
      if (!status.ok()) return status;
    }
  }
  if (entry.transparent && !isWindows7()) {
    ComPtr<ICoreWebView2Controller2> controller2;
    if (SUCCEEDED(engine.controller.queryInterface(controller2))) {
      status = check(controller2->put_DefaultBackgroundColor(Color{0, 0, 0, 0}), "failed to clear the background");
      if (!status.ok()) return status;
    }
  }
  if (!(status = registerWindowCloseRequest(shared)).ok()) return status;

  ComPtr<ICoreWebView2Settings> settings;
  if (!(status = check(engine.view->get_Settings(settings.put()), "failed to get the web view settings")).ok()) {
    return status;
  }
  if (!(status = check(settings->put_IsStatusBarEnabled(FALSE), "failed to turn the status bar off")).ok()) return status;
  if (!(status = check(settings->put_AreDefaultContextMenusEnabled(TRUE), "failed to enable context menus")).ok()) {
    return status;
  }
  if (!(status = check(settings->put_IsZoomControlEnabled(FALSE), "failed to turn zoom control off")).ok()) return status;
  if (!(status = check(settings->put_AreDevToolsEnabled(FALSE), "failed to turn developer tools off")).ok()) return status;
  // Browser accelerator keys keep the engine's default (on).
  ComPtr<ICoreWebView2Settings5> settings5;
  if (SUCCEEDED(settings.queryInterface(settings5))) {
    if (!(status = check(settings5->put_IsPinchZoomEnabled(FALSE), "failed to turn pinch zoom off")).ok()) return status;
  }

  RECT client{};
  GetClientRect(window->hwnd, &client);
  if (!(status = check(engine.controller->put_Bounds(client), "failed to size the web view")).ok()) return status;

  // In order, each before the document's own scripts; the first is the web
  // view layer's script. Each is confirmed before the next is added. The
  // waits serve other windows' messages too, so the engine's objects are
  // read afresh after each: only through the engine, never held across.
  for (const std::string& script : pending.initializationScripts) {
    auto outcome = std::make_shared<Completion<IUnknown>>();
    auto handler = AddScriptCompletedHandler::create([outcome](HRESULT hr, LPCWSTR) {
      outcome->result = hr;
      outcome->done = true;
      return S_OK;
    });
    const std::wstring text = toWide(script);
    if (!engine.view) return Error("failed to add an initialization script", {"the web view is closed"});
    if (!(status = check(engine.view->AddScriptToExecuteOnDocumentCreated(text.c_str(), handler.get()),
                         "failed to add an initialization script"))
             .ok()) {
      return status;
    }
    status = waitForEngine(engine, *window, [&] { return outcome->done; }, "failed to add an initialization script");
    if (!status.ok()) return status;
    if (!(status = check(outcome->result, "failed to add an initialization script")).ok()) return status;
  }
  if (!engine.view || !engine.controller) return Error("failed to configure the web view", {"the web view is closed"});

  if (!(status = registerMessageHandler(shared)).ok()) return status;
  if (!(status = registerNavigationCheck(shared)).ok()) return status;
  if (!(status = registerNavigationCompleted(shared)).ok()) return status;
  if (!(status = registerHostScheme(shared)).ok()) return status;
  // Clipboard access is off and no user agent is configured: neither the
  // clipboard-read permission handler nor a custom user agent is installed.
  if (entry.userAgent) return Error("a custom user agent is not supported by this host");

  if (!(status = check(loadApplication(engine), "failed to navigate to the content address")).ok()) return status;

  // The waits above dispatched messages while the window's subclass left
  // the view alone: a resize or DPI change meanwhile reached the window but
  // not the view.
  GetClientRect(window->hwnd, &client);
  if (!(status = check(engine.controller->put_Bounds(client), "failed to size the web view")).ok()) return status;
  // A window minimized meanwhile keeps its view hidden until it is restored.
  engine.minimized = IsIconic(window->hwnd) != FALSE;
  if (!(status = check(engine.controller->put_IsVisible(engine.minimized ? FALSE : TRUE), "failed to show the web view"))
           .ok()) {
    return status;
  }
  if (entry.focused) (void)engine.controller->MoveFocus(kMoveFocusProgrammatic);
  return {};
}

}  // namespace

void releaseView(WebViewEngine& engine) {
  // Our registrations go before the engine takes its windows down.
  if (engine.drops) engine.drops->release();
  engine.drops.reset();
  if (engine.hwnd != nullptr && IsWindow(engine.hwnd)) {
    KillTimer(engine.hwnd, kLateDropLookTimer);
    KillTimer(engine.hwnd, kHostPageTimer);
  }
  engine.lateDropLooks = 0;
  engine.delayedHostPage.reset();
  // The engine holds each handler until it is removed with its token. An
  // engine whose browser process ended may refuse; the references go anyway.
  for (auto it = engine.removals.rbegin(); it != engine.removals.rend(); ++it) (*it)(engine);
  engine.removals.clear();
  if (engine.controller) (void)engine.controller->Close();
  engine.view.reset();
  engine.controller.reset();
  // Navigation identifiers are the old view's; a new view numbers afresh.
  engine.startedNavigations.clear();
  engine.unresponsive = false;
}

void releaseEngine(WebViewEngine& engine) {
  releaseView(engine);
  if (engine.environmentRemoval) std::exchange(engine.environmentRemoval, nullptr)(engine);
  engine.environment.reset();
}

WebViewHost::~WebViewHost() { close(); }

void WebViewHost::close() {
  releaseEngine(*engine_);
  removeNativeHostPage(*engine_);
}

Result<std::string> WebViewHost::currentUrl() const {
  if (!engine_->view) return Error("the web view is closed");
  LPWSTR source = nullptr;
  const HRESULT hr = engine_->view->get_Source(&source);
  if (FAILED(hr) || source == nullptr) {
    CoTaskMemFree(source);
    return engineError("failed to read the current URL", FAILED(hr) ? hr : E_FAIL);
  }
  std::string url = toUtf8(source);
  CoTaskMemFree(source);
  return url;
}

ShownDocument WebViewHost::shownDocument() const {
  // The view's Source changes when a navigation commits (its SourceChanged
  // comes before the new document's content), so it names the document shown.
  auto url = currentUrl();
  return {engine_->navigations, url.ok() ? std::move(url).value() : std::string()};
}

Status WebViewHost::evaluateScript(const std::string& script) {
  if (GetCurrentThreadId() != engine_->thread) {
    // The engine's objects answer only on their own thread: queue the
    // script there, in order. It is dropped if the window ends first.
    {
      std::lock_guard lock(engine_->pendingScriptsMutex);
      engine_->pendingScripts.push_back(toWide(script));
    }
    if (!PostMessageW(engine_->hwnd, kMsgRunPendingScripts, 0, 0)) return Error("the web view is closed");
    return {};
  }
  if (!engine_->view) return Error("the web view is closed");
  const std::wstring text = toWide(script);
  return check(engine_->view->ExecuteScript(text.c_str(), signOfLifeHandler(engine_).get()), "failed to run a script");
}

bool WebViewHost::pageUnresponsive() const { return engine_->unresponsive; }

bool WebViewHost::probePage(std::function<void()> answered) {
  if (!engine_->view) return false;
  return SUCCEEDED(engine_->view->ExecuteScript(L"0", signOfLifeHandler(engine_, std::move(answered)).get()));
}

void runPendingScripts(WebViewEngine& engine) {
  std::deque<std::wstring> scripts;
  {
    std::lock_guard lock(engine.pendingScriptsMutex);
    scripts.swap(engine.pendingScripts);
  }
  for (const std::wstring& script : scripts) {
    if (!engine.view) return;
    (void)engine.view->ExecuteScript(script.c_str(), signOfLifeHandler(engine.shared_from_this()).get());
  }
}

}  // namespace qovin::win32
