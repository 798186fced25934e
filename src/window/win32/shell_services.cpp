// The platform services that go through the Windows shell: opening links with
// ShellExecuteW and the per-user local application-data folder.
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include "bridge/link_opener.h"
#include "window/win32/wide_text.h"
#include "window/win32/win32_platform.h"

namespace qovin::win32 {

std::optional<OsError> Win32Platform::openLink(const std::string& link, const std::optional<std::string>& program) {
  // Runs on a pool thread. The shell may hand the link to a COM-based
  // handler, so this thread needs COM, as an apartment the shell can use.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  // The core replaced every '"' by %22; enclosing the link in quotes keeps
  // it one argument.
  const std::wstring quoted = toWide(quoteLinkForShell(link));
  const std::wstring programName = program ? toWide(*program) : std::wstring();
  const HINSTANCE result = ShellExecuteW(nullptr, L"open", program ? programName.c_str() : quoted.c_str(),
                                         program ? quoted.c_str() : nullptr, nullptr, SW_SHOW);
  const DWORD code = GetLastError();  // before anything else can change it
  if (SUCCEEDED(com)) CoUninitialize();
  if (reinterpret_cast<INT_PTR>(result) > 32) return std::nullopt;
  return OsError{systemErrorText(code), static_cast<int>(code)};
}

std::optional<std::filesystem::path> Win32Platform::localAppDataFolder() const {
  PWSTR path = nullptr;
  std::optional<std::filesystem::path> folder;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &path)) && path != nullptr) {
    folder = std::filesystem::path(path);
  }
  CoTaskMemFree(path);
  return folder;
}

}  // namespace qovin::win32
