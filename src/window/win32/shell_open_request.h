#pragma once

#include <optional>
#include <string>

#include <windows.h>

namespace qovin::win32 {

// What a link opening hands to ShellExecuteExW, built apart from the call so
// the fields can be checked without starting anything.
struct ShellOpenRequest {
  ULONG mask = 0;
  std::wstring verb;
  std::wstring file;
  std::optional<std::wstring> parameters;  // absent: no parameters at all
  int show = 0;
};

// `link` has every '"' already written as %22, so enclosing it in double
// quotes keeps it one argument. Without a program the link is the file the
// shell opens with its default handler; with one, the program is the file
// and the link its one parameter. The shell shows nothing of its own for
// it (SEE_MASK_FLAG_NO_UI): its error box would come from a pool thread with
// no owner, and the page's answer would wait until someone closed it.
ShellOpenRequest shellOpenRequest(const std::string& link, const std::optional<std::string>& program);

// The shell's own help for a link its default handler could not open (no
// program is registered for the scheme: "choose an app"), asked for after
// the page has its answer: the same request with the shell's UI on, for the
// caller to run apart, owned by the program's window. Nothing for a named
// program or for any other failure.
std::optional<ShellOpenRequest> shellHelpRequest(const ShellOpenRequest& failed, const std::optional<std::string>& program,
                                                 DWORD failureCode);

// The system error code of a failed ShellExecuteExW: the thread's last error
// when it holds one, else the one its SE_ERR_* answer (`instApp`) stands
// for. With the shell's own error dialog on, the last error can be reset by
// the time the call returns (Wine's dialog does).
DWORD shellOpenFailureCode(DWORD lastError, INT_PTR instApp);

}  // namespace qovin::win32
