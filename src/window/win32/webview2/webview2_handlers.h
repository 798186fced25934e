#pragma once

// The handler types the host creates, each a CallbackHandler over one of the
// declared handler interfaces with Invoke's exact parameters (WebView2.idl,
// Microsoft's WebView2 SDK interface definition).

#include "window/win32/webview2/com_handler.h"
#include "window/win32/webview2/webview2_interfaces.h"

namespace qovin::webview2 {

using EnvironmentCompletedHandler =
    CallbackHandler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT, ICoreWebView2Environment*>;
using ControllerCompletedHandler =
    CallbackHandler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT, ICoreWebView2Controller*>;
using WebMessageReceivedHandler = CallbackHandler<ICoreWebView2WebMessageReceivedEventHandler, ICoreWebView2*,
                                                  ICoreWebView2WebMessageReceivedEventArgs*>;
using NavigationStartingHandler = CallbackHandler<ICoreWebView2NavigationStartingEventHandler, ICoreWebView2*,
                                                  ICoreWebView2NavigationStartingEventArgs*>;
using NavigationCompletedHandler = CallbackHandler<ICoreWebView2NavigationCompletedEventHandler, ICoreWebView2*,
                                                   ICoreWebView2NavigationCompletedEventArgs*>;
using ProcessFailedHandler =
    CallbackHandler<ICoreWebView2ProcessFailedEventHandler, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs*>;
using WindowCloseRequestedHandler =
    CallbackHandler<ICoreWebView2WindowCloseRequestedEventHandler, ICoreWebView2*, IUnknown*>;
using FocusChangedHandler = CallbackHandler<ICoreWebView2FocusChangedEventHandler, ICoreWebView2Controller*, IUnknown*>;
using WebResourceRequestedHandler = CallbackHandler<ICoreWebView2WebResourceRequestedEventHandler, ICoreWebView2*,
                                                    ICoreWebView2WebResourceRequestedEventArgs*>;
using AddScriptCompletedHandler =
    CallbackHandler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler, HRESULT, LPCWSTR>;
using BrowserProcessExitedHandler = CallbackHandler<ICoreWebView2BrowserProcessExitedEventHandler,
                                                    ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs*>;
using ExecuteScriptCompletedHandler = CallbackHandler<ICoreWebView2ExecuteScriptCompletedHandler, HRESULT, LPCWSTR>;

}  // namespace qovin::webview2
