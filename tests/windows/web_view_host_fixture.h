#pragma once

// The fixture of the web view host's tests: a real window, the scripted
// engine behind it, and the recording listener.
#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "scripted_engine.h"
#include "test_support.h"
#include "window/win32/webview2/web_view_host.h"
#include "window/win32/win32_window.h"

namespace qovin::win32::test {

template <typename T>
T* out(void* arg) {
  return static_cast<T*>(arg);
}

inline int asInt(void* arg) { return static_cast<int>(reinterpret_cast<std::intptr_t>(arg)); }

template <typename Interface>
Interface* handlerAs(const Registrations& handlers) {
  return static_cast<Interface*>(handlers.get());
}

class WebViewHostTest : public testing::Test {
 protected:
  // A script as the core hands it over: made for the application's site.
  static PageScript pageScript(const std::string& body) {
    return PageScript::forSite(*Url::parse("https://app.ai-qovin.com/"), body);
  }

  PendingWindow pendingFor(const std::string& address) {
    PendingWindow pending;
    pending.entry.label = "main";
    pending.entry.title = "QOVIN智能助手";
    pending.entry.width = 640;
    pending.entry.height = 480;
    pending.contentAddress = *Url::parse(address);  // no ICU needed: opaque hosts and data
    pending.windowOrigin = "https://app.ai-qovin.com";
    pending.initializationScripts = {"window.ipc = 1;", "window.second = 2;"};
    pending.dataFolder = "C:\\Users\\ann\\AppData\\Local\\com.ai-qovin.dev";
    return pending;
  }

  Result<std::unique_ptr<WebViewHost>> start(const PendingWindow& pending) {
    auto created = Win32Window::create(pending.entry, std::nullopt, listener);
    EXPECT_TRUE(created.ok());
    window = std::move(created).value();
    pumpMessages();
    listener.events.clear();
    engine.log.clear();
    return WebViewHost::create(*window, pending, startEnvironment ? startEnvironment : engine.factory());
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

  RecordingListener listener;
  ScriptedEngine engine;
  // What the host starts environments with; `engine`'s when empty.
  EnvironmentFactory startEnvironment;
  std::unique_ptr<Win32Window> window;
};

}  // namespace qovin::win32::test
