#pragma once

#include <optional>
#include <string>

#include "window/win32/webview2/webview2_interfaces.h"

namespace qovin::webview2 {

// Starts creating a WebView2 environment, as the SDK's loader export does:
// with a WebView2Loader.dll beside the executable, through that DLL;
// otherwise by finding the installed runtime ourselves (runtime_discovery.h)
// and calling its entry point, which Microsoft does not document
// (webview2_interfaces.h, CreateEnvironmentInternalFn). Returns the call's own result; on
// success `handler` is invoked later on this thread. When no runtime is
// found, writes the loader's text to the debugger output and returns
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
HRESULT createEnvironment(const std::optional<std::wstring>& userDataFolder, ICoreWebView2EnvironmentOptions* options,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

}  // namespace qovin::webview2
