/*
 * Starts a WebView2 environment by one of two routes. A loader DLL beside the executable is tried
 * first and, if it has the expected export, gets the whole request. Otherwise a Windows-backed
 * DiscoverySystem supplies the facts from which resolveLoaderSettings and then findRuntime pick a
 * runtime DLL, and that DLL's entry point is called directly. Discovery works in UTF-8 and Windows
 * in UTF-16, so text is converted where the two meet. Failures before an entry point is reached
 * come back as an HRESULT, without the handler being called here.
 */
#include "window/win32/webview2/runtime_loader.h"

#include <shlobj.h>
#include <shobjidl.h>

#include "window/win32/webview2/runtime_discovery.h"
#include "window/win32/wide_text.h"

namespace qovin::webview2 {
namespace {

using win32::toUtf8;
using win32::toWide;

// A buffer that is too small makes GetModuleFileNameW return the buffer's full size with a
// truncated path, so only a smaller length is accepted. Otherwise the buffer doubles, from 260 to
// 520 characters and on. A failed call gives an empty path.
std::wstring modulePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

// The executable's path is split once, at construction; the other answers are read from Windows at
// each call, so a later change to a variable or registry value is seen.
class Win32DiscoverySystem final : public DiscoverySystem {
 public:
  Win32DiscoverySystem() {
    const std::wstring path = modulePath();
    // `C:\app\demo.exe` gives the folder `C:\app` and the name `demo.exe`. An empty path leaves
    // both empty.
    const std::size_t slash = path.find_last_of(L"\\/");
    folder_ = toUtf8(slash == std::wstring::npos ? std::wstring() : path.substr(0, slash));
    fileName_ = toUtf8(slash == std::wstring::npos ? path : path.substr(slash + 1));
  }

  std::optional<std::string> environmentVariable(const std::string& name) const override {
    const std::wstring wideName = toWide(name);
    const DWORD length = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
    // The sizing call counts the terminator: 0 means unset and 1 means set but empty, and both
    // read as nothing.
    if (length <= 1) return std::nullopt;
    std::wstring value(length, L'\0');
    const DWORD written = GetEnvironmentVariableW(wideName.c_str(), value.data(), length);
    // On success the count leaves out the terminator, so the value `1` has length 2 and written 1.
    // A count of length or more means the variable grew between the two calls.
    if (written == 0 || written >= length) return std::nullopt;
    value.resize(written);
    return toUtf8(value);
  }

  std::optional<std::string> registryString(RegistryRoot root, const std::string& subkey,
                                            const std::string& valueName) const override {
    const HKEY hive = root == RegistryRoot::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
    const std::wstring key = toWide(subkey);
    const std::wstring name = toWide(valueName);
    DWORD bytes = 0;
    if (RegGetValueW(hive, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &bytes) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    // The size is in bytes and includes the terminator: `abc` reports 8, which makes a buffer of 5
    // characters, one to spare.
    std::wstring value(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegGetValueW(hive, key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, value.data(), &bytes) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    // Cuts the value at its first null, so neither the terminator nor the spare character ends up
    // in the text.
    value.resize(wcsnlen(value.c_str(), value.size()));
    return toUtf8(value);
  }

  bool fileExists(const std::string& path) const override {
    const DWORD attributes = GetFileAttributesW(toWide(path).c_str());
    // A directory with the requested name does not count as a file.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  std::optional<std::string> knownFolder(KnownFolder folder) const override {
    const KNOWNFOLDERID& id = folder == KnownFolder::ProgramFilesX86 ? FOLDERID_ProgramFilesX86 : FOLDERID_LocalAppData;
    PWSTR path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(id, 0, nullptr, &path);
    std::optional<std::string> result;
    if (SUCCEEDED(hr) && path != nullptr) result = toUtf8(path);
    // The shell wants this buffer released whether or not the call succeeded, and CoTaskMemFree
    // accepts null.
    CoTaskMemFree(path);
    return result;
  }

  std::string executableFolder() const override { return folder_; }
  std::string executableFileName() const override { return fileName_; }

  std::optional<std::string> appUserModelId() const override {
    PWSTR id = nullptr;
    std::optional<std::string> result;
    if (SUCCEEDED(GetCurrentProcessExplicitAppUserModelID(&id)) && id != nullptr) result = toUtf8(id);
    CoTaskMemFree(id);
    return result;
  }

 private:
  std::string folder_;
  std::string fileName_;
};

// The result is the same for every cause; what differs goes only to the debugger output. A caller
// that needs another code ignores the return value, as createEnvironment does for a missing entry
// point.
HRESULT notFound(const std::vector<std::string>& pathsTried) {
  OutputDebugStringW(toWide(runtimeNotFoundText(pathsTried)).c_str());
  return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
}

// The overrides' browser arguments go after the program's own, as the
// shipped loader appends them.
HRESULT appendOverrideArguments(ICoreWebView2EnvironmentOptions* options, const std::optional<std::string>& extra) {
  // With no options object or no extra arguments nothing is changed, and that counts as success.
  if (options == nullptr || !extra) return S_OK;
  LPWSTR given = nullptr;
  HRESULT hr = options->get_AdditionalBrowserArguments(&given);
  const std::string current = SUCCEEDED(hr) && given != nullptr ? toUtf8(given) : std::string();
  // Freed before the failure check so that both outcomes release the string.
  CoTaskMemFree(given);
  if (FAILED(hr)) return hr;
  return options->put_AdditionalBrowserArguments(toWide(appendBrowserArguments(current, extra)).c_str());
}

}  // namespace

HRESULT createEnvironment(const std::optional<std::wstring>& userDataFolder, ICoreWebView2EnvironmentOptions* options,
                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  Win32DiscoverySystem system;
  // Microsoft's own loader, when the program is shipped with it, does all of
  // the search and override work itself. Only the executable's folder is
  // looked at, never the DLL search path.
  const std::wstring sideLoader = toWide(system.executableFolder()) + L"\\WebView2Loader.dll";
  // If the file is absent, does not load or lacks the export, control falls through to the
  // discovery below.
  if (GetFileAttributesW(sideLoader.c_str()) != INVALID_FILE_ATTRIBUTES) {
    if (HMODULE loader = LoadLibraryExW(sideLoader.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH)) {
      auto create = reinterpret_cast<CreateEnvironmentWithOptionsFn>(
          reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
      if (create != nullptr) {
        return create(nullptr, userDataFolder ? userDataFolder->c_str() : nullptr, options, handler);
      }
    }
  }

  std::optional<std::string> parameter;
  if (userDataFolder) parameter = toUtf8(*userDataFolder);
  const LoaderSettings settings = resolveLoaderSettings(system, parameter);
  const Discovery discovery = findRuntime(system, settings);
  if (!discovery.runtime) {
    // Discovery's failure value starts as RuntimeNotFound, so only a refused browser folder needs
    // its own code; in that case no paths were tried and nothing is written to the debugger.
    if (discovery.failure == DiscoveryFailure::UnsupportedBrowserFolder) return HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);
    return notFound(discovery.pathsTried);
  }
  // The runtime DLL's own dependencies sit beside it.
  const std::string& dll = discovery.runtime->dllPath;
  // The handle is not freed here after a successful start, because the environment's code runs
  // from this module.
  HMODULE runtime = LoadLibraryExW(toWide(dll).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (runtime == nullptr) {
    return notFound({dll + " (could not be loaded: " + win32::systemErrorText(GetLastError()) + ")"});
  }
  auto create = reinterpret_cast<CreateEnvironmentInternalFn>(
      reinterpret_cast<void*>(GetProcAddress(runtime, "CreateWebViewEnvironmentWithOptionsInternal")));
  // Undocumented (see CreateEnvironmentInternalFn): a runtime without it is
  // one this program cannot start; the debugger output names the file, the
  // start fails with ERROR_PROC_NOT_FOUND's text rather than "not found".
  if (create == nullptr) {
    notFound({dll + " (has no CreateWebViewEnvironmentWithOptionsInternal entry point)"});
    return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
  }
  // This changes the caller's own options object, so it comes after the entry point is known to
  // exist: the earlier failures leave the options as they were.
  const HRESULT arguments = appendOverrideArguments(options, settings.additionalBrowserArguments);
  if (FAILED(arguments)) return arguments;
  const std::wstring dataFolder = toWide(settings.userDataFolder);
  // The runtime type is -1 when a browser folder override chose the DLL and 0 when the channel
  // search found it.
  return create(true, discovery.runtime->runtimeType, dataFolder.c_str(), options, handler);
}

}  // namespace qovin::webview2
