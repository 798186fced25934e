// The platform services that go through the Windows shell: opening links with
// ShellExecuteExW and the per-user local application-data folder.
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include "window/win32/shell_open_request.h"
#include "window/win32/wide_text.h"
#include "window/win32/win32_platform.h"

namespace qovin::win32 {

std::optional<OsError> Win32Platform::openLink(const std::string& link, const std::optional<std::string>& program) {
  // Runs on a pool thread. The shell may hand the link to a COM-based
  // handler, so this thread needs COM, as an apartment the shell can use.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  const ShellOpenRequest request = shellOpenRequest(link, program);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = request.mask;
  info.lpVerb = request.verb.c_str();
  info.lpFile = request.file.c_str();
  info.lpParameters = request.parameters ? request.parameters->c_str() : nullptr;
  info.nShow = request.show;
  const BOOL started = ShellExecuteExW(&info);
  // Read before anything else can change it.
  const DWORD code = shellOpenFailureCode(GetLastError(), reinterpret_cast<INT_PTR>(info.hInstApp));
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
