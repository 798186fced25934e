// The WebView2 host against a scripted engine (fake_com.h) in a real window:
// the order of configuration, what reaches the engine, and what the host
// does with each notification. No WebView2 Runtime exists under Wine; this is
// how the web view paths run anyway, through our own declarations.
#include <algorithm>
#include <cstring>
#include <optional>

#include <gtest/gtest.h>

#include "fake_com.h"
#include "test_support.h"
#include "window/win32/webview2/environment_options.h"
#include "window/win32/webview2/web_view_host.h"
#include "window/win32/webview2/webview2_handlers.h"
#include "window/win32/wide_text.h"

namespace qovin::win32 {
namespace {

using namespace webview2;
using test::FakeCom;
using test::narrow;

template <typename T>
T* out(void* arg) {
  return static_cast<T*>(arg);
}

int asInt(void* arg) { return static_cast<int>(reinterpret_cast<std::intptr_t>(arg)); }

class FakeEngine {
 public:
  FakeEngine() {
    controller.answers(ICoreWebView2Controller2::iid);
    view.answers(ICoreWebView2_13::iid);
    settings.answers(ICoreWebView2Settings5::iid);
    environment.onCall = [this](int slot, void** a) -> HRESULT {
      if (slot == 3) {
        log.push_back("environment.CreateCoreWebView2Controller");
        auto* handler = static_cast<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*>(a[1]);
        handler->Invoke(controllerResult,
                        SUCCEEDED(controllerResult) ? controller.as<ICoreWebView2Controller>() : nullptr);
        return S_OK;
      }
      if (slot == 4) {
        log.push_back("environment.CreateWebResourceResponse(" + std::to_string(asInt(a[1])) + " " + narrow(a[2]) +
                      " | " + narrow(a[3]) + ")");
        *out<void*>(a[4]) = &response;
        return S_OK;
      }
      return E_NOTIMPL;
    };
    controller.onCall = [this](int slot, void** a) -> HRESULT {
      switch (slot) {
        case 4: log.push_back("controller.put_IsVisible(" + std::to_string(asInt(a[0])) + ")"); return S_OK;
        case 6: {
          const RECT& r = *out<RECT>(a[0]);
          log.push_back("controller.put_Bounds(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                        std::to_string(r.right) + "," + std::to_string(r.bottom) + ")");
          return S_OK;
        }
        case 12: log.push_back("controller.MoveFocus(" + std::to_string(asInt(a[0])) + ")"); return S_OK;
        case 15: keep(gotFocus, a[0], "controller.add_GotFocus", a[1]); return S_OK;
        case 17: keep(lostFocus, a[0], "controller.add_LostFocus", a[1]); return S_OK;
        case 23: return S_OK;  // parent moved: frequent, not logged
        case 24: log.push_back("controller.Close"); return S_OK;
        case 25:
          log.push_back("controller.get_CoreWebView2");
          *out<void*>(a[0]) = &view;
          return S_OK;
        case 27: {
          const auto color = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(a[0]));
          log.push_back("controller.put_DefaultBackgroundColor(" + std::to_string(color) + ")");
          return S_OK;
        }
        default: return E_NOTIMPL;
      }
    };
    view.onCall = [this](int slot, void** a) -> HRESULT {
      switch (slot) {
        case 3:
          log.push_back("view.get_Settings");
          *out<void*>(a[0]) = &settings;
          return S_OK;
        case 4: *out<LPWSTR>(a[0]) = test::taskString(source); return S_OK;
        case 5: log.push_back("view.Navigate(" + narrow(a[0]) + ")"); return S_OK;
        case 6: log.push_back("view.NavigateToString(" + narrow(a[0]) + ")"); return S_OK;
        case 7: keep(navigation, a[0], "view.add_NavigationStarting", a[1]); return S_OK;
        case 27:
          log.push_back("view.AddScriptToExecuteOnDocumentCreated(" + narrow(a[0]) + ")");
          static_cast<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler*>(a[1])->Invoke(S_OK, L"id");
          return S_OK;
        case 29:
          log.push_back("view.ExecuteScript(" + narrow(a[0]) + ")");
          static_cast<ICoreWebView2ExecuteScriptCompletedHandler*>(a[1])->Invoke(S_OK, L"null");
          return S_OK;
        case 34: keep(messages, a[0], "view.add_WebMessageReceived", a[1]); return S_OK;
        case 55: keep(resources, a[0], "view.add_WebResourceRequested", a[1]); return S_OK;
        case 57:
          log.push_back("view.AddWebResourceRequestedFilter(" + narrow(a[0]) + " " + std::to_string(asInt(a[1])) + ")");
          return S_OK;
        case 59: keep(closeRequest, a[0], "view.add_WindowCloseRequested", a[1]); return S_OK;
        case 105:
          log.push_back("view.get_Profile");
          *out<void*>(a[0]) = &profile;
          return S_OK;
        default: return E_NOTIMPL;
      }
    };
    settings.onCall = [this](int slot, void** a) -> HRESULT {
      const char* names[] = {"", "", "", "", "", "", "", "", "", "", "put_IsStatusBarEnabled", "",
                             "put_AreDevToolsEnabled", "", "put_AreDefaultContextMenusEnabled", "", "", "",
                             "put_IsZoomControlEnabled"};
      const std::string name = slot == 30 ? "put_IsPinchZoomEnabled" : slot < 19 ? names[slot] : "";
      if (name.empty()) return E_NOTIMPL;
      log.push_back("settings." + name + "(" + std::to_string(asInt(a[0])) + ")");
      return S_OK;
    };
    profile.onCall = [this](int slot, void** a) -> HRESULT {
      if (slot != 9) return E_NOTIMPL;
      log.push_back("profile.put_PreferredColorScheme(" + std::to_string(asInt(a[0])) + ")");
      return S_OK;
    };
  }

  EnvironmentFactory factory() {
    return [this](const std::optional<std::wstring>& folder, ICoreWebView2EnvironmentOptions* options,
                  ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) -> HRESULT {
      log.push_back("loader.createEnvironment");
      dataFolder = folder;
      LPWSTR text = nullptr;
      options->get_Language(&text);
      language = narrow(text);
      CoTaskMemFree(text);
      options->get_AdditionalBrowserArguments(&text);
      arguments = narrow(text);
      CoTaskMemFree(text);
      if (FAILED(startResult)) return startResult;
      handler->Invoke(environmentResult,
                      SUCCEEDED(environmentResult) ? environment.as<ICoreWebView2Environment>() : nullptr);
      return S_OK;
    };
  }

  std::vector<std::string> log;
  FakeCom environment{"environment", log};
  FakeCom controller{"controller", log};
  FakeCom view{"view", log};
  FakeCom settings{"settings", log};
  FakeCom profile{"profile", log};
  FakeCom response{"response", log};
  HRESULT startResult = S_OK;
  HRESULT environmentResult = S_OK;
  HRESULT controllerResult = S_OK;
  std::wstring source = L"https://app.ai-qovin.com/chat";
  std::optional<std::wstring> dataFolder;
  std::string language;
  std::string arguments;
  // The handlers the host registered; the engine holds a reference to each.
  ComPtr<IUnknown> gotFocus, lostFocus, navigation, messages, resources, closeRequest;

 private:
  void keep(ComPtr<IUnknown>& slot, void* handler, const char* what, void* token) {
    log.push_back(what);
    slot = ComPtr<IUnknown>::retain(static_cast<IUnknown*>(handler));
    out<EventRegistrationToken>(token)->value = 1;
  }
};

template <typename Interface>
Interface* handlerAs(const ComPtr<IUnknown>& handler) {
  return static_cast<Interface*>(handler.get());
}

class WebViewHostTest : public testing::Test {
 protected:
  PendingWindow pendingFor(const std::string& address) {
    PendingWindow pending;
    pending.entry.label = "main";
    pending.entry.title = "QOVIN智能助手";
    pending.entry.width = 640;
    pending.entry.height = 480;
    pending.contentAddress = *Url::parse(address);  // no ICU needed: opaque hosts and data
    pending.windowOrigin = "https://app.ai-qovin.com";
    pending.initializationScripts = {"window.ipc = 1;", "window.second = 2;"};
    pending.dataFolder = std::filesystem::path(L"C:\\Users\\ann\\AppData\\Local\\com.ai-qovin.dev");
    return pending;
  }

  Result<std::unique_ptr<WebViewHost>> start(const PendingWindow& pending) {
    auto created = Win32Window::create(pending.entry, std::nullopt, listener);
    EXPECT_TRUE(created.ok());
    window = std::move(created).value();
    test::pumpMessages();
    listener.events.clear();
    engine.log.clear();
    return WebViewHost::create(*window, pending, engine.factory());
  }

  void open(const PendingWindow& pending) {
    auto host = start(pending);
    ASSERT_TRUE(host.ok()) << host.error().describe();
    window->setContent(std::move(host).value());
    listener.events.clear();
  }

  std::string clientBounds() const {
    RECT client{};
    GetClientRect(window->hwnd(), &client);
    return "controller.put_Bounds(0,0," + std::to_string(client.right) + "," + std::to_string(client.bottom) + ")";
  }

  test::RecordingListener listener;
  FakeEngine engine;
  std::unique_ptr<Win32Window> window;
};

TEST_F(WebViewHostTest, ConfiguresTheViewInTheDocumentedOrder) {
  open(pendingFor("host://localhost/index.html"));
  const std::vector<std::string> expected{
      "loader.createEnvironment",
      "environment.CreateCoreWebView2Controller",
      "controller.get_CoreWebView2",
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
      "view.AddWebResourceRequestedFilter(https://host.* 0)",
      "view.add_WebResourceRequested",
      "view.Navigate(https://host.localhost/index.html)",
      "controller.put_IsVisible(1)",
      "controller.MoveFocus(0)",
      "controller.add_GotFocus",
      "controller.add_LostFocus",
  };
  EXPECT_EQ(engine.log, expected);
  EXPECT_EQ(engine.dataFolder, std::wstring(L"C:\\Users\\ann\\AppData\\Local\\com.ai-qovin.dev"));
  EXPECT_EQ(engine.language, toUtf8(userDefaultUiLanguageName()));
  EXPECT_FALSE(engine.language.empty());
  EXPECT_EQ(engine.arguments, "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection");
}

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
  std::vector<std::string> expected{"view.get_Profile", "profile.put_PreferredColorScheme(2)",
                                    "controller.put_DefaultBackgroundColor(0)", "view.add_WindowCloseRequested"};
  // Windows 7 keeps the engine's background (the prefix may say Windows 7).
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  auto getVersion = reinterpret_cast<RtlGetVersionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  ASSERT_EQ(getVersion(&version), 0);
  if (version.dwMajorVersion == 6 && version.dwMinorVersion == 1) expected.erase(expected.begin() + 2);
  const std::vector<std::string> head(engine.log.begin() + 3, engine.log.begin() + 3 + expected.size());
  EXPECT_EQ(head, expected);
}

TEST_F(WebViewHostTest, PageMessagesReachTheCoreExceptTheMouseTexts) {
  open(pendingFor("host://localhost/index.html"));
  auto* handler = handlerAs<ICoreWebView2WebMessageReceivedEventHandler>(engine.messages);
  ASSERT_NE(handler, nullptr);
  for (const std::optional<std::wstring>& text :
       {std::optional<std::wstring>(L"{\"cmd\":\"greet\"}"), std::optional<std::wstring>(L"__WEBVIEW_MOUSE_MOVE__"),
        std::optional<std::wstring>(L"__WEBVIEW_LEFT_MOUSE_DOWN__"), std::optional<std::wstring>(),
        std::optional<std::wstring>(L"智能")}) {
    FakeCom args("args", engine.log);
    args.onCall = [&](int slot, void** a) -> HRESULT {
      if (slot == 3) {
        *out<LPWSTR>(a[0]) = test::taskString(L"https://app.example/posting");
        return S_OK;
      }
      if (slot != 5) return E_NOTIMPL;
      if (!text) return E_INVALIDARG;  // not a string message
      *out<LPWSTR>(a[0]) = test::taskString(*text);
      return S_OK;
    };
    EXPECT_EQ(handler->Invoke(engine.view.as<ICoreWebView2>(), args.as<ICoreWebView2WebMessageReceivedEventArgs>()),
              S_OK);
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
  args.onCall = [&](int slot, void** a) -> HRESULT {
    if (slot == 3) *out<LPWSTR>(a[0]) = test::taskString(L"https://elsewhere.example/");
    if (slot == 8) engine.log.push_back("args.put_Cancel(" + std::to_string(asInt(a[0])) + ")");
    return S_OK;
  };
  engine.log.clear();
  handler->Invoke(engine.view.as<ICoreWebView2>(), args.as<ICoreWebView2NavigationStartingEventArgs>());
  EXPECT_TRUE(engine.log.empty());
}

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
    if (slot == 3) *out<void*>(a[0]) = &request;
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
  EXPECT_EQ(engine.log, std::vector<std::string>{"controller.Close"});
}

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
  EXPECT_TRUE(window->evaluateScript("window.__HOST_REPLY__(1)").ok());
  EXPECT_EQ(engine.log, std::vector<std::string>{"view.ExecuteScript(window.__HOST_REPLY__(1))"});
  // The subclass keeps the view at the client size.
  engine.log.clear();
  SetWindowPos(window->hwnd(), nullptr, 0, 0, 700, 560, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_NE(std::find(engine.log.begin(), engine.log.end(), clientBounds()), engine.log.end());
}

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
    EXPECT_TRUE(text.size() > std::strlen(c.suffix) && text.compare(text.size() - std::strlen(c.suffix),
                                                                     std::strlen(c.suffix), c.suffix) == 0)
        << text;
    window.reset();
  }
}

}  // namespace
}  // namespace qovin::win32
