// The WebView2 host against a scripted engine (fake_com.h) in a real window:
// the order of configuration, what reaches the engine, and what the host
// does with each notification. No WebView2 Runtime exists under Wine; this is
// how the web view paths run anyway, through our own declarations.
#include <algorithm>
#include <cstring>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "fake_com.h"
#include "file_data_object.h"
#include "web_view_host_fixture.h"
#include "window/win32/webview2/environment_options.h"
#include "window/win32/webview2/web_view_host.h"
#include "window/win32/webview2/webview2_handlers.h"
#include "window/win32/wide_text.h"

namespace qovin::win32 {
namespace {

using namespace webview2;
using test::FakeCom;
using test::narrow;
using test::asInt;
using test::handlerAs;
using test::out;
using test::WebViewHostTest;

// Compares the whole log, so an extra, missing or moved call fails the test. The fixture clears
// the log after the window is made, which leaves only what the host itself asks for. The scripts
// and handlers must be in place before Navigate, or the first page could load without them.
TEST_F(WebViewHostTest, ConfiguresTheViewInTheDocumentedOrder) {
  open(pendingFor("host://localhost/index.html"));
  // Built after open has returned, so both clientBounds entries stand for the client size at the
  // end of the start-up.
  const std::vector<std::string> expected{
      "loader.createEnvironment",
      "environment.add_BrowserProcessExited",
      "environment.CreateCoreWebView2Controller",
      "controller.get_CoreWebView2",
      "view.add_ProcessFailed",
      "view.add_WindowCloseRequested",
      "view.get_Settings",
      "settings.put_IsStatusBarEnabled(0)",
      "settings.put_AreDefaultContextMenusEnabled(1)",
      "settings.put_IsZoomControlEnabled(0)",
      "settings.put_AreDevToolsEnabled(0)",
      "settings.put_IsPinchZoomEnabled(0)",
      clientBounds(),
      "view.AddScriptToExecuteOnDocumentCreated(window.ipc = 1;)",
      "view.AddScriptToExecuteOnDocumentCreated(window.second = 2;)",
      "view.add_WebMessageReceived",
      "view.add_NavigationStarting",
      "view.add_NavigationCompleted",
      "view.AddWebResourceRequestedFilter(https://host.* 0)",
      "environment.CreateWebResourceResponse(404 Not Found | Access-Control-Allow-Origin: https://app.ai-qovin.com)",
      "view.add_WebResourceRequested",
      "view.Navigate(https://host.localhost/index.html)",
      clientBounds(),  // again once sizes are forwarded
      "controller.put_IsVisible(1)",
      "controller.MoveFocus(0)",
      "controller.add_GotFocus",
      "controller.add_LostFocus",
  };
  EXPECT_EQ(engine.log, expected);
  EXPECT_EQ(engine.dataFolder, std::wstring(L"C:\\Users\\ann\\AppData\\Local\\com.ai-qovin.dev"));
  EXPECT_EQ(engine.language, toUtf8(userDefaultUiLanguageName()));
  EXPECT_FALSE(engine.language.empty());
  EXPECT_EQ(engine.arguments, "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,BackForwardCache");
}

// The text of a data address starts after the first comma; the later one in "hi,there" belongs to
// the content and stays. The entry's browser arguments replace the default as a whole: "--lang=de"
// arrives alone, without the --disable-features list. Without a data folder the engine is given
// none, not an empty path.
TEST_F(WebViewHostTest, ADataAddressLoadsItsTextAndBrowserArgumentsReplaceTheDefault) {
  PendingWindow pending = pendingFor("data:text/html,<p>hi,there</p>");
  pending.entry.browserArgs = "--lang=de";
  pending.dataFolder.reset();
  open(pending);
  EXPECT_NE(std::find(engine.log.begin(), engine.log.end(), "view.NavigateToString(<p>hi,there</p>)"),
            engine.log.end());
  EXPECT_EQ(engine.arguments, "--lang=de");
  EXPECT_FALSE(engine.dataFolder.has_value());
}

TEST_F(WebViewHostTest, ForcedThemeAndTransparency) {
  PendingWindow pending = pendingFor("host://localhost/index.html");
  pending.entry.theme = Theme::Dark;
  pending.entry.transparent = true;
  open(pending);
  // These calls follow view.add_ProcessFailed directly. The close request handler is listed last
  // to show that theme and background are set before the configuration goes on.
  std::vector<std::string> expected{"view.get_Profile", "profile.put_PreferredColorScheme(2)",
                                    "controller.put_DefaultBackgroundColor(0)", "view.add_WindowCloseRequested"};
  // Windows 7 keeps the engine's background (the prefix may say Windows 7).
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  // RtlGetVersion reports the real version, where GetVersionEx answers according to the program's
  // manifest. It has to be looked up in ntdll.dll at run time.
  auto getVersion = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  OSVERSIONINFOW version{};
  // The structure's size must be filled in before the call.
  version.dwOSVersionInfoSize = sizeof(version);
  ASSERT_EQ(getVersion(&version), 0);
  // Version 6.1 is Windows 7. Index 2 is the background colour, so three calls remain and the
  // comparison below shortens with them.
  if (version.dwMajorVersion == 6 && version.dwMinorVersion == 1) expected.erase(expected.begin() + 2);
  // Skips the five calls before the theme: createEnvironment, add_BrowserProcessExited,
  // CreateCoreWebView2Controller, get_CoreWebView2 and add_ProcessFailed.
  const std::vector<std::string> head(engine.log.begin() + 5, engine.log.begin() + 5 + expected.size());
  EXPECT_EQ(head, expected);
}

// Of the five posts, the two mouse texts and the one without any text are swallowed, and the other
// two reach the listener in order. The handler answers S_OK for all of them, so a dropped message
// isn't an error to the engine. The last post also shows that text outside ASCII arrives as UTF-8.
TEST_F(WebViewHostTest, PageMessagesReachTheCoreExceptTheMouseTexts) {
  open(pendingFor("host://localhost/index.html"));
  for (const std::optional<std::wstring>& text :
       {std::optional<std::wstring>(L"{\"cmd\":\"greet\"}"), std::optional<std::wstring>(L"__WEBVIEW_MOUSE_MOVE__"),
        std::optional<std::wstring>(L"__WEBVIEW_LEFT_MOUSE_DOWN__"), std::optional<std::wstring>(),
        std::optional<std::wstring>(L"智能")}) {
    EXPECT_EQ(engine.postWebMessage(text, L"https://app.example/posting"), S_OK);
  }
  EXPECT_EQ(listener.messages, (std::vector<std::string>{"main:{\"cmd\":\"greet\"}", "main:智能"}));
  // Each text travels with the address of the document that posted it.
  EXPECT_EQ(listener.senders, (std::vector<std::string>{"https://app.example/posting", "https://app.example/posting"}));
}

TEST_F(WebViewHostTest, EveryNavigationIsAllowed) {
  open(pendingFor("host://localhost/index.html"));
  auto* handler = handlerAs<ICoreWebView2NavigationStartingEventHandler>(engine.navigation);
  ASSERT_NE(handler, nullptr);
  FakeCom args("args", engine.log);
  // Slots count the interface's methods from 0, the first three being those of IUnknown. Slot 3
  // hands out the address and slot 8 is put_Cancel.
  args.onCall = [&](int slot, void** a) -> HRESULT {
    if (slot == 3) *out<LPWSTR>(a[0]) = test::taskString(L"https://elsewhere.example/");
    if (slot == 8) engine.log.push_back("args.put_Cancel(" + std::to_string(asInt(a[0])) + ")");
    return S_OK;
  };
  engine.log.clear();
  handler->Invoke(engine.view.as<ICoreWebView2>(), args.as<ICoreWebView2NavigationStartingEventArgs>());
  // Even a put_Cancel(0) would be logged, so an empty log means the handler leaves the engine's
  // own decision alone.
  EXPECT_TRUE(engine.log.empty());
}

// Each request gets a response made for it, separate from the one made during start-up. The header
// names the window's origin, so a page from there can read the 404 across origins.
TEST_F(WebViewHostTest, HostSchemeRequestsAreAnsweredAsMissing) {
  open(pendingFor("host://localhost/index.html"));
  auto* handler = handlerAs<ICoreWebView2WebResourceRequestedEventHandler>(engine.resources);
  ASSERT_NE(handler, nullptr);
  FakeCom request("request", engine.log);
  request.onCall = [&](int slot, void** a) -> HRESULT {
    if (slot == 3) *out<LPWSTR>(a[0]) = test::taskString(L"https://host.localhost/app.js");
    return S_OK;
  };
  FakeCom args("args", engine.log);
  args.onCall = [&](int slot, void** a) -> HRESULT {
    if (slot == 3) {
      ++request.refs;  // handed out with a reference, as the engine does
      *out<void*>(a[0]) = &request;
    }
    // Compares the pointer, so an answer other than the engine's own response object shows up as
    // "?".
    if (slot == 5) engine.log.push_back(a[0] == &engine.response ? "args.put_Response(response)" : "args.put_Response(?)");
    return S_OK;
  };
  engine.log.clear();
  handler->Invoke(engine.view.as<ICoreWebView2>(), args.as<ICoreWebView2WebResourceRequestedEventArgs>());
  EXPECT_EQ(engine.log, (std::vector<std::string>{
                            "environment.CreateWebResourceResponse(404 Not Found | Access-Control-Allow-Origin: "
                            "https://app.ai-qovin.com)",
                            "args.put_Response(response)"}));
}

// The page's request skips the close-requested event, so the listener can't veto it. The handler
// only arranges for the destruction, which happens when messages are pumped; destroying the view
// inside its own notification would free objects the engine is still using.
TEST_F(WebViewHostTest, ThePagesCloseRequestDestroysTheWindowWithoutACloseEvent) {
  open(pendingFor("host://localhost/index.html"));
  HWND hwnd = window->hwnd();
  auto* handler = handlerAs<ICoreWebView2WindowCloseRequestedEventHandler>(engine.closeRequest);
  ASSERT_NE(handler, nullptr);
  engine.log.clear();
  handler->Invoke(engine.view.as<ICoreWebView2>(), nullptr);
  // Not from inside the engine's notification: the window goes right after.
  EXPECT_TRUE(IsWindow(hwnd));
  test::pumpMessages();
  EXPECT_FALSE(IsWindow(hwnd));
  // (Losing activation on the way out is reported as well.)
  ASSERT_FALSE(listener.events.empty());
  EXPECT_EQ(listener.events.back(), "main:destroyed");
  EXPECT_EQ(std::count(listener.events.begin(), listener.events.end(), "main:close-requested"), 0);
  // Every handler is given back, with its own token, before the close.
  EXPECT_EQ(engine.log, (std::vector<std::string>{"controller.remove_LostFocus", "controller.remove_GotFocus",
                                                  "view.remove_WebResourceRequested", "view.remove_NavigationCompleted",
                                                  "view.remove_NavigationStarting", "view.remove_WebMessageReceived",
                                                  "view.remove_WindowCloseRequested", "view.remove_ProcessFailed",
                                                  "controller.Close", "environment.remove_BrowserProcessExited"}));
}

// The event arguments are null here, so the handlers have to work without them.
TEST_F(WebViewHostTest, FocusNotificationsBecomeFocusedEvents) {
  open(pendingFor("host://localhost/index.html"));
  handlerAs<ICoreWebView2FocusChangedEventHandler>(engine.gotFocus)
      ->Invoke(engine.controller.as<ICoreWebView2Controller>(), nullptr);
  handlerAs<ICoreWebView2FocusChangedEventHandler>(engine.lostFocus)
      ->Invoke(engine.controller.as<ICoreWebView2Controller>(), nullptr);
  EXPECT_EQ(listener.events, (std::vector<std::string>{"main:focused true", "main:focused false"}));
}

TEST_F(WebViewHostTest, CurrentUrlScriptsAndResizing) {
  open(pendingFor("host://localhost/index.html"));
  auto url = window->currentUrl();
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(url.value(), "https://app.ai-qovin.com/chat");
  engine.log.clear();
  EXPECT_TRUE(window->evaluateScript(pageScript("window.__HOST_REPLY__(1)")).ok());
  EXPECT_EQ(engine.log,
            std::vector<std::string>{"view.ExecuteScript(" + pageScript("window.__HOST_REPLY__(1)").text() + ")"});
  // The subclass keeps the view at the client size.
  engine.log.clear();
  // SetWindowPos sends its size messages before it returns, so the new bounds are in the log
  // without pumping.
  SetWindowPos(window->hwnd(), nullptr, 0, 0, 700, 560, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_NE(std::find(engine.log.begin(), engine.log.end(), clientBounds()), engine.log.end());
}

// Each step starts from the state the one before left. Minimizing only hides the view, since the
// client area is then empty and would shrink the page to nothing. Coming back shows the view first
// and then sets its bounds. Maximizing a window that is already visible changes the bounds alone.
TEST_F(WebViewHostTest, MinimizedTheViewIsHiddenAndKeepsItsBounds) {
  open(pendingFor("host://localhost/index.html"));
  struct Step {
    int show;
    std::vector<std::string> calls;  // put_Bounds stands for the client size then
  };
  const Step steps[] = {
      {SW_MINIMIZE, {"controller.put_IsVisible(0)"}},
      {SW_RESTORE, {"controller.put_IsVisible(1)", "bounds"}},
      {SW_MAXIMIZE, {"bounds"}},
      {SW_MINIMIZE, {"controller.put_IsVisible(0)"}},
      {SW_SHOWMAXIMIZED, {"controller.put_IsVisible(1)", "bounds"}},
  };
  for (const Step& step : steps) {
    engine.log.clear();
    ShowWindow(window->hwnd(), step.show);
    test::pumpMessages();
    std::vector<std::string> seen;
    for (const auto& call : engine.log) {
      if (call.rfind("controller.put_IsVisible", 0) == 0) seen.push_back(call);
      // A run of put_Bounds calls counts as one "bounds", because Windows may report several sizes
      // for one ShowWindow. The first call of a run is checked against the client size.
      if (call.rfind("controller.put_Bounds", 0) == 0 && (seen.empty() || seen.back() != "bounds")) {
        EXPECT_EQ(call, clientBounds()) << step.show;
        seen.push_back("bounds");
      }
    }
    EXPECT_EQ(seen, step.calls) << "ShowWindow " << step.show;
  }
}

// Theme, transparency and file drop are switched on so that the references taken on those paths
// are counted too, along with those of a script, a message, an address query and a child window.
TEST_F(WebViewHostTest, EveryObjectHandedOutIsBackToItsOwnReferenceAfterTheWindowIsGone) {
  PendingWindow pending = pendingFor("host://localhost/index.html");
  pending.entry.theme = Theme::Dark;
  pending.entry.transparent = true;
  pending.entry.fileDrop = true;
  open(pending);
  EXPECT_TRUE(window->evaluateScript(pageScript("1")).ok());
  EXPECT_EQ(engine.postWebMessage(L"{}", L"https://app.ai-qovin.com/chat"), S_OK);
  ASSERT_TRUE(window->currentUrl().ok());
  engine.createChildWindow();
  test::pumpMessages();
  window.reset();
  // Settled before counting, since an object still held by an outstanding completion would look
  // like a leak. The last check confirms that nothing is left waiting.
  engine.settle();
  EXPECT_EQ(engine.leaks(), std::vector<std::string>{});
  EXPECT_EQ(engine.completions.pending(), 0u);
}

// The scripts are added after the first put_Bounds, so the resize makes that call out of date: it
// was made for the 640 x 480 window, which is now 710 x 530. The second put_Bounds, made once
// sizes are forwarded, has to correct it.
TEST_F(WebViewHostTest, AResizeDuringStartUpReachesTheView) {
  // The window changes size while the host waits for the engine, before the
  // subclass that forwards sizes exists.
  engine.onScriptAdded = [&] {
    // The fixture stores the window before it creates the host, so it is already set here.
    if (window) SetWindowPos(window->hwnd(), nullptr, 0, 0, 710, 530, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  };
  open(pendingFor("host://localhost/index.html"));
  std::string lastBounds;
  for (const auto& call : engine.log) {
    // Later calls overwrite earlier ones; only the bounds the view ends up with matter.
    if (call.rfind("controller.put_Bounds(", 0) == 0) lastBounds = call;
  }
  EXPECT_EQ(lastBounds, clientBounds());
}

// The host makes one 404 response before it registers the request handler. When a new one can't be
// made, that spare is the answer, so it has to be kept as long as requests can arrive.
TEST_F(WebViewHostTest, AHostSchemeRequestIsAnsweredEvenWhenNoResponseCanBeMade) {
  open(pendingFor("host://localhost/index.html"));
  auto* handler = handlerAs<ICoreWebView2WebResourceRequestedEventHandler>(engine.resources);
  ASSERT_NE(handler, nullptr);
  std::vector<void*> answers;
  FakeCom args("args", engine.log);
  args.onCall = [&](int slot, void** a) -> HRESULT {
    if (slot == 5) answers.push_back(a[0]);
    // Every call but put_Response fails, so the handler can't read the request either and must
    // still answer.
    return slot == 5 ? S_OK : E_NOTIMPL;
  };
  // Set only after open, so the response made during start-up succeeded.
  engine.responseResult = E_OUTOFMEMORY;
  EXPECT_EQ(handler->Invoke(engine.view.as<ICoreWebView2>(), args.as<ICoreWebView2WebResourceRequestedEventArgs>()),
            S_OK);
  // Left unanswered, the request would go to the network, where the loopback
  // address answers every *.localhost name.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0], &engine.response);
}

// evaluateScript must return on the other thread without waiting for the engine's thread: this one
// sits in join and pumps no messages, so a wait would never end. Success there means the script
// was accepted; it runs when messages are pumped.
TEST_F(WebViewHostTest, AScriptFromAnotherThreadRunsOnTheEnginesThreadInOrder) {
  open(pendingFor("host://localhost/index.html"));
  std::vector<Status> results;
  std::thread other([&] {
    results.push_back(window->evaluateScript(pageScript("first()")));
    results.push_back(window->evaluateScript(pageScript("second()")));
  });
  other.join();
  // Reading the results here needs no lock, because join has ended the only thread that wrote
  // them.
  ASSERT_EQ(results.size(), 2u);
  EXPECT_TRUE(results[0].ok() && results[1].ok());
  test::pumpMessages();
  EXPECT_EQ(engine.executedScripts,
            (std::vector<std::string>{pageScript("first()").text(), pageScript("second()").text()}));
  EXPECT_EQ(std::count(engine.log.begin(), engine.log.end(), "view: called from another thread"), 0);
}

// On the engine's own thread the refusal comes back from the call itself. It affects only that
// script: the next one runs as usual.
TEST_F(WebViewHostTest, AScriptTheEngineRefusesIsAnError) {
  open(pendingFor("host://localhost/index.html"));
  engine.executeScriptResult = [](const std::string& script) {
    return script == pageScript("refused()").text() ? E_OUTOFMEMORY : S_OK;
  };
  const Status refused = window->evaluateScript(pageScript("refused()"));
  ASSERT_FALSE(refused.ok());
  // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
  // engine's own wording open.
  EXPECT_EQ(refused.error().describe().rfind("failed to run a script: ", 0), 0u) << refused.error().describe();
  EXPECT_TRUE(window->evaluateScript(pageScript("accepted()")).ok());
  EXPECT_EQ(engine.executedScripts, std::vector<std::string>{pageScript("accepted()").text()});
}

// The engine can refuse in two ways: the call fails at once, or it is accepted and its completion
// reports the failure. Both must end the creation with the same message, so the host has to wait
// for the completion and look at its result.
TEST_F(WebViewHostTest, AnInitializationScriptTheEngineRefusesFailsTheCreation) {
  struct Case {
    HRESULT atOnce, completion;
  };
  for (const Case& c : {Case{E_OUTOFMEMORY, S_OK}, Case{S_OK, E_FAIL}}) {
    engine.addScriptResult = c.atOnce;
    engine.addScriptCompletion = c.completion;
    auto host = start(pendingFor("host://localhost/index.html"));
    ASSERT_FALSE(host.ok());
    EXPECT_EQ(host.error().describe().rfind("failed to add an initialization script: ", 0), 0u)
        << host.error().describe();
    host = Error("dropped");  // the half-made host goes before its window
    window.reset();
    engine.settle();
    EXPECT_EQ(engine.leaks(), std::vector<std::string>{});
  }
}

// The window is destroyed while the host waits for its controller. The wait must end with an error
// instead of going on for a window that no longer exists, and nothing may stay pending or
// referenced afterwards.
TEST_F(WebViewHostTest, AControllerForAWindowThatWentAwayFailsTheCreation) {
  engine.onControllerRequested = [](HWND parent) { DestroyWindow(parent); };
  auto host = start(pendingFor("host://localhost/index.html"));
  ASSERT_FALSE(host.ok());
  EXPECT_EQ(host.error().describe().rfind("failed to create the WebView2 controller: ", 0), 0u)
      << host.error().describe();
  window.reset();
  engine.settle();
  EXPECT_EQ(engine.leaks(), std::vector<std::string>{});
  EXPECT_EQ(engine.completions.pending(), 0u);
}

// The first case fails in the call that starts the environment, the second in the environment's
// result and the third in the controller's. The prefix names the step and the suffix carries the
// code: ERROR_FILE_NOT_FOUND is 2, which HRESULT_FROM_WIN32 turns into 0x80070002.
TEST_F(WebViewHostTest, EngineFailuresFailTheCreation) {
  struct Case {
    HRESULT start, environment, controller;
    const char* prefix;
    const char* suffix;
  };
  const Case cases[] = {
      {HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), S_OK, S_OK, "failed to create the WebView2 environment: ",
       " (HRESULT 0x80070002)"},
      {S_OK, E_ACCESSDENIED, S_OK, "failed to create the WebView2 environment: ", " (HRESULT 0x80070005)"},
      {S_OK, S_OK, E_FAIL, "failed to create the WebView2 controller: ", " (HRESULT 0x80004005)"},
  };
  for (const Case& c : cases) {
    engine.startResult = c.start;
    engine.environmentResult = c.environment;
    engine.controllerResult = c.controller;
    auto host = start(pendingFor("host://localhost/index.html"));
    ASSERT_FALSE(host.ok());
    const std::string text = host.error().describe();
    EXPECT_EQ(text.rfind(c.prefix, 0), 0u) << text;
    // The length is compared first, because subtracting from a shorter text would wrap around and
    // make compare throw.
    EXPECT_TRUE(text.size() > std::strlen(c.suffix) && text.compare(text.size() - std::strlen(c.suffix),
                                                                     std::strlen(c.suffix), c.suffix) == 0)
        << text;
    // The engine is used again for the next case, so this window goes and its references are
    // checked before the loop continues.
    window.reset();
    engine.settle();
    EXPECT_EQ(engine.leaks(), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace qovin::win32
