/*
 * Works out one proxy choice in the constructor and keeps it, with the strings it points to, until
 * destruction. Sources are tried in order, and the first that gives an answer ends the search;
 * without one the choice stays at no proxy.
 */
#include "system_proxy.h"

namespace qovin::setup {
namespace {

void freeText(LPWSTR& text) {
  if (text != nullptr) GlobalFree(text);
  text = nullptr;
}

}  // namespace

SystemProxy::SystemProxy(HINTERNET session, const std::wstring& url) {
  info_.dwAccessType = WINHTTP_ACCESS_TYPE_NO_PROXY;
  WINHTTP_CURRENT_USER_IE_PROXY_CONFIG user{};
  if (WinHttpGetIEProxyConfigForCurrentUser(&user)) {
    if (user.fAutoDetect || user.lpszAutoConfigUrl != nullptr) {
      WINHTTP_AUTOPROXY_OPTIONS options{};
      if (user.fAutoDetect) {
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
      }
      if (user.lpszAutoConfigUrl != nullptr) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = user.lpszAutoConfigUrl;
      }
      // A script server that asks for a login gets the user's own.
      options.fAutoLogonIfChallenged = TRUE;
      WINHTTP_PROXY_INFO found{};
      if (WinHttpGetProxyForUrl(session, url.c_str(), &options, &found)) {
        // A successful lookup is final even when it answers "direct": the user's named proxy is
        // then not consulted.
        info_ = found;
        ownedProxy_ = found.lpszProxy;
        ownedBypass_ = found.lpszProxyBypass;
        freeText(user.lpszAutoConfigUrl);
        freeText(user.lpszProxy);
        freeText(user.lpszProxyBypass);
        return;
      }
    }
    freeText(user.lpszAutoConfigUrl);
    if (user.lpszProxy != nullptr) {
      info_.dwAccessType = WINHTTP_ACCESS_TYPE_NAMED_PROXY;
      // The strings change owner here instead of being freed, as info_ points at them; the
      // destructor releases them.
      info_.lpszProxy = ownedProxy_ = user.lpszProxy;
      info_.lpszProxyBypass = ownedBypass_ = user.lpszProxyBypass;
      return;
    }
    freeText(user.lpszProxyBypass);
  }
  WINHTTP_PROXY_INFO machine{};
  if (WinHttpGetDefaultProxyConfiguration(&machine)) {
    // Kept even when the setting is not adopted below, so that the destructor frees them either
    // way.
    ownedProxy_ = machine.lpszProxy;
    ownedBypass_ = machine.lpszProxyBypass;
    if (machine.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY && machine.lpszProxy != nullptr) info_ = machine;
  }
}

SystemProxy::~SystemProxy() {
  freeText(ownedProxy_);
  freeText(ownedBypass_);
}

std::string SystemProxy::describe() const {
  if (info_.dwAccessType != WINHTTP_ACCESS_TYPE_NAMED_PROXY || info_.lpszProxy == nullptr) return "direct";
  std::string text;
  // Characters outside printable ASCII become question marks: "pröxy:8080" is reported as "proxy
  // pr?xy:8080".
  for (const wchar_t* c = info_.lpszProxy; *c != 0; ++c) text += (*c >= 0x20 && *c < 0x7F) ? static_cast<char>(*c) : '?';
  return "proxy " + text;
}

}  // namespace qovin::setup
