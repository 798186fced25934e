#include "window/win32/shell_open_request.h"

#include <shellapi.h>

#include "window/win32/wide_text.h"

namespace qovin::win32 {

ShellOpenRequest shellOpenRequest(const std::string& link, const std::optional<std::string>& program) {
  ShellOpenRequest request;
  // SEE_MASK_NOASYNC: the calling pool thread uninitialises COM and goes
  // back to the pool right after the call, so the call must not return
  // before a handler that starts asynchronously (DDE, DelegateExecute,
  // packaged apps) has started. SEE_MASK_FLAG_NO_UI: a failure comes back as
  // an error code at once, never as a modal box the answer would wait on
  // (for a named program Windows' "cannot find" box, which no one asked
  // for). The default handler's help is asked for apart (shellHelpRequest).
  request.mask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  request.verb = L"open";
  const std::wstring quoted = L"\"" + toWide(link) + L"\"";
  if (program) {
    request.file = toWide(*program);
    request.parameters = quoted;
  } else {
    request.file = quoted;
  }
  request.show = SW_SHOW;
  return request;
}

std::optional<ShellOpenRequest> shellHelpRequest(const ShellOpenRequest& failed, const std::optional<std::string>& program,
                                                 DWORD failureCode) {
  if (program || failureCode != ERROR_NO_ASSOCIATION) return std::nullopt;
  ShellOpenRequest help = failed;
  help.mask = SEE_MASK_NOASYNC;
  return help;
}

DWORD shellOpenFailureCode(DWORD lastError, INT_PTR instApp) {
  if (lastError != ERROR_SUCCESS) return lastError;
  switch (instApp) {
    case SE_ERR_FNF: return ERROR_FILE_NOT_FOUND;
    case SE_ERR_PNF: return ERROR_PATH_NOT_FOUND;
    case SE_ERR_ACCESSDENIED: return ERROR_ACCESS_DENIED;
    case SE_ERR_OOM: return ERROR_NOT_ENOUGH_MEMORY;
    case SE_ERR_SHARE: return ERROR_SHARING_VIOLATION;
    case SE_ERR_DLLNOTFOUND: return ERROR_DLL_NOT_FOUND;
    case SE_ERR_ASSOCINCOMPLETE:
    case SE_ERR_NOASSOC: return ERROR_NO_ASSOCIATION;
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY: return ERROR_DDE_FAIL;
    default: return ERROR_GEN_FAILURE;
  }
}

}  // namespace qovin::win32
