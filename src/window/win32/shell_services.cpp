// The platform services that go through the Windows shell: opening links with
// ShellExecuteExW and the per-user local application-data folder.
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include "window/win32/wide_text.h"
#include "window/win32/win32_platform.h"

namespace qovin::win32 {

std::optional<OsError> Win32Platform::openLink(const std::string& link, const std::optional<std::string>& program) {
  // Runs on a pool thread. The shell may hand the link to a COM-based
  // handler, so this thread needs COM, as an apartment the shell can use.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // The core replaced every '"' by %22, so enclosing the link in quotes keeps
  // it one argument whatever it holds.
  const std::wstring quoted = L"\"" + toWide(link) + L"\"";
  const std::wstring programName = program ? toWide(*program) : std::wstring();
  // SEE_MASK_NOASYNC: this thread uninitialises COM and returns to the pool
  // right after the call, so the call must not return before a handler that
  // starts asynchronously (DDE, DelegateExecute, packaged apps) has started.
  // SEE_MASK_FLAG_NO_UI: a failure is reported to the page, never in a dialog.
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"open";
  info.lpFile = program ? programName.c_str() : quoted.c_str();
  info.lpParameters = program ? quoted.c_str() : nullptr;
  info.nShow = SW_SHOW;
  const BOOL started = ShellExecuteExW(&info);
  const DWORD code = GetLastError();  // before anything else can change it
  if (SUCCEEDED(com)) CoUninitialize();
  if (started) return std::nullopt;
  return OsError{systemErrorText(code), static_cast<int>(code)};
}

std::optional<std::string> Win32Platform::localAppDataFolder() const {
  PWSTR path = nullptr;
  std::optional<std::string> folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path)) && path != nullptr) {
    folder = toUtf8(path);
  }
  CoTaskMemFree(path);
  return folder;
}

}  // namespace qovin::win32
