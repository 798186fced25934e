#pragma once

#include <string>

#include "config/host_page_words.h"
#include "window/win32/webview2/com_handler.h"
#include "window/win32/webview2/webview2_interfaces.h"

namespace qovin::webview2 {

// Used when a window entry names no browser arguments of its own. The
// back/forward cache is off: a page restored from it runs no document-start
// script and sends no page-load signal, so the host would keep the listeners
// of the document the user left (the page-side scripts reload such a page
// should an engine restore one all the same).
inline constexpr const wchar_t* kDefaultBrowserArguments =
    L"--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection,BackForwardCache";

// The oldest runtime release SDKs have required; our declarations need
// nothing newer (later interfaces are reached by QueryInterface).
inline constexpr const wchar_t* kTargetCompatibleBrowserVersion = L"86.0.616.0";

// The options object handed to environment creation. Only the base options
// interface is implemented: the newer option interfaces answer E_NOINTERFACE
// and the engine uses its defaults for them.
class EnvironmentOptions final : public ComObject<EnvironmentOptions, ICoreWebView2EnvironmentOptions> {
 public:
  static ComPtr<EnvironmentOptions> create(std::wstring language, std::wstring additionalArguments);

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override;
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override;

 private:
  friend class ComObject<EnvironmentOptions, ICoreWebView2EnvironmentOptions>;
  EnvironmentOptions() = default;
  ~EnvironmentOptions() = default;

  std::wstring additionalArguments_;
  std::wstring language_;
  std::wstring targetVersion_ = kTargetCompatibleBrowserVersion;
  BOOL allowSingleSignOn_ = FALSE;
};

// The locale name of the user's default UI language ("en-US", or a neutral
// name such as "en"), as the engine's language option; empty if unknown.
std::wstring userDefaultUiLanguageName();
// The language of the host's own words: the user's UI language's.
Language userLanguage();

}  // namespace qovin::webview2
