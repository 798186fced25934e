#pragma once

#include <windows.h>
#include <winhttp.h>

#include <string>

namespace qovin::setup {

// The proxy the system's settings name for `url`, as WinHTTP takes it
// (WINHTTP_OPTION_PROXY). Follows the documented order: the signed-in
// user's Internet settings first (automatic detection and a configuration
// script through WinHttpGetProxyForUrl, else the named proxy and its
// exceptions), then the machine's own WinHTTP setting (netsh winhttp). A
// detection or script that finds nothing falls back to the named proxy, if
// any, else to a direct connection.
class SystemProxy {
 public:
  SystemProxy(HINTERNET session, const std::wstring& url);
  ~SystemProxy();
  SystemProxy(const SystemProxy&) = delete;
  SystemProxy& operator=(const SystemProxy&) = delete;

  // What to set on the request; NO_PROXY when the connection is direct.
  WINHTTP_PROXY_INFO& info() { return info_; }
  // For the details: "direct" or the proxy list.
  [[nodiscard]] std::string describe() const;

 private:
  WINHTTP_PROXY_INFO info_{};
  // Strings the system allocated (GlobalFree'd).
  LPWSTR ownedProxy_ = nullptr;
  LPWSTR ownedBypass_ = nullptr;
};

}  // namespace qovin::setup
