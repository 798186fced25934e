#include "elevated_run.h"

#include <windows.h>
#include <shellapi.h>

namespace qovin::setup {

ElevatedRun runElevated(const std::wstring& program, const std::wstring& arguments) {
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof(info);
  // NOASYNC: this process ends right after; NOCLOSEPROCESS: the handle to
  // wait on. The prompt's own window is the system's.
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"runas";
  info.lpFile = program.c_str();
  info.lpParameters = arguments.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) {
    const DWORD code = GetLastError();
    return {false, code != ERROR_SUCCESS ? code : static_cast<DWORD>(ERROR_GEN_FAILURE)};
  }
  if (info.hProcess == nullptr) return {false, ERROR_GEN_FAILURE};
  WaitForSingleObject(info.hProcess, INFINITE);
  DWORD status = ERROR_GEN_FAILURE;
  GetExitCodeProcess(info.hProcess, &status);
  CloseHandle(info.hProcess);
  return {true, status};
}

}  // namespace qovin::setup
