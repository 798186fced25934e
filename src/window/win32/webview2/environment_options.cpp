/*
 * Holds the start-up options the engine reads through COM getters, and finds the user's UI
 * language. create() fills in language and arguments; the string getters go through copyOut and
 * the setters through copyIn, so no caller shares a buffer with the object. The language name is
 * looked up separately, and userLanguage() turns it into a Language.
 */
#include "window/win32/webview2/environment_options.h"

#include <cwchar>

#include <objbase.h>

#include "window/win32/wide_text.h"

namespace qovin::webview2 {
namespace {

HRESULT copyOut(const std::wstring& text, LPWSTR* value) {
  if (value == nullptr) return E_POINTER;
  // Room for the terminating null too: "en-US" takes 6 units, 12 bytes.
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  // The caller owns this copy and frees it with CoTaskMemFree.
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc(bytes));
  if (copy == nullptr) return E_OUTOFMEMORY;
  std::wmemcpy(copy, text.c_str(), text.size() + 1);
  *value = copy;
  return S_OK;
}

// Null clears the field. A failed allocation becomes an error code, since no exception may cross
// the COM boundary.
HRESULT copyIn(LPCWSTR value, std::wstring& field) {
  try {
    field = value == nullptr ? std::wstring() : std::wstring(value);
    return S_OK;
  } catch (...) {
    return E_OUTOFMEMORY;
  }
}

}  // namespace

ComPtr<EnvironmentOptions> EnvironmentOptions::create(std::wstring language, std::wstring additionalArguments) {
  // A new object already counts one reference, so adopt() takes it over without AddRef.
  auto options = ComPtr<EnvironmentOptions>::adopt(new EnvironmentOptions());
  options->language_ = std::move(language);
  options->additionalArguments_ = std::move(additionalArguments);
  return options;
}

HRESULT EnvironmentOptions::get_AdditionalBrowserArguments(LPWSTR* value) {
  return copyOut(additionalArguments_, value);
}
HRESULT EnvironmentOptions::put_AdditionalBrowserArguments(LPCWSTR value) {
  return copyIn(value, additionalArguments_);
}
HRESULT EnvironmentOptions::get_Language(LPWSTR* value) { return copyOut(language_, value); }
HRESULT EnvironmentOptions::put_Language(LPCWSTR value) { return copyIn(value, language_); }
HRESULT EnvironmentOptions::get_TargetCompatibleBrowserVersion(LPWSTR* value) {
  return copyOut(targetVersion_, value);
}
HRESULT EnvironmentOptions::put_TargetCompatibleBrowserVersion(LPCWSTR value) {
  return copyIn(value, targetVersion_);
}
HRESULT EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) {
  if (allow == nullptr) return E_POINTER;
  *allow = allowSingleSignOn_;
  return S_OK;
}
HRESULT EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) {
  allowSingleSignOn_ = allow;
  return S_OK;
}

std::wstring userDefaultUiLanguageName() {
  // 32 units hold every locale name Windows has (LOCALE_NAME_MAX_LENGTH is 85,
  // but the names in use are far shorter); a longer one is left unset.
  wchar_t name[32] = {};
  const LCID lcid = MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT);
  const int length = LCIDToLocaleName(lcid, name, 32, LOCALE_ALLOW_NEUTRAL_NAMES);
  // The length counts the terminating null and is 0 on failure: "en-US" returns 6, of which 5 are
  // kept.
  if (length <= 1) return {};
  return std::wstring(name, static_cast<std::size_t>(length - 1));
}

Language userLanguage() { return languageOfLocale(win32::toUtf8(userDefaultUiLanguageName())); }

}  // namespace qovin::webview2
