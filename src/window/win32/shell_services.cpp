// The platform services that go through the Windows shell: opening links with
// ShellExecuteExW and the per-user local application-data folder.
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include "window/win32/shell_open_request.h"
#include "window/win32/wide_text.h"
#include "window/win32/win32_platform.h"

namespace qovin::win32 {

namespace {

struct ShellCallResult {
  bool started = false;
  DWORD code = ERROR_SUCCESS;
};

// One ShellExecuteExW call on this thread, in an apartment of its own: the
// shell may hand the link to a COM-based handler.
ShellCallResult runShellRequest(const ShellOpenRequest& request, HWND owner) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  info.fMask = request.mask;
  info.hwnd = owner;
  info.lpVerb = request.verb.c_str();
  info.lpFile = request.file.c_str();
  info.lpParameters = request.parameters ? request.parameters->c_str() : nullptr;
  info.nShow = request.show;
  ShellCallResult result;
  result.started = ShellExecuteExW(&info) != FALSE;
  // Read before anything else can change it.
  if (!result.started) result.code = shellOpenFailureCode(GetLastError(), reinterpret_cast<INT_PTR>(info.hInstApp));
  if (SUCCEEDED(com)) CoUninitialize();
  return result;
}

}  // namespace

void Win32Platform::setLinkOwner(HWND owner) { linkOwner_.store(owner); }

std::optional<OsError> Win32Platform::openLink(const std::string& link, const std::optional<std::string>& program) {
  // Runs on a pool thread; the call shows nothing itself (shellOpenRequest).
  const ShellOpenRequest request = shellOpenRequest(link, program);
  const ShellCallResult result = runShellRequest(request, nullptr);
  if (result.started) return std::nullopt;
  if (auto help = shellHelpRequest(request, program, result.code)) {
    // The shell's help runs on a pool thread of its own, owned by the
    // program's window (modal to it, not a stray box), while the page gets
    // its answer now; what the user then picks is theirs.
    HWND owner = linkOwner_.load();
    DWORD ownerProcess = 0;
    if (owner != nullptr && (!IsWindow(owner) || (GetWindowThreadProcessId(owner, &ownerProcess), ownerProcess) !=
                                                     GetCurrentProcessId())) {
      owner = nullptr;
    }
    taskPool().spawn([help = std::move(*help), owner] { runShellRequest(help, owner); });
  }
  return OsError{systemErrorText(result.code), static_cast<int>(result.code)};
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
