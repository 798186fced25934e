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
// and the link its one parameter.
ShellOpenRequest shellOpenRequest(const std::string& link, const std::optional<std::string>& program);

// The system error code of a failed ShellExecuteExW: the thread's last error
// when it holds one, else the one its SE_ERR_* answer (`instApp`) stands
// for. With the shell's own error dialog on, the last error can be reset by
// the time the call returns (Wine's dialog does).
DWORD shellOpenFailureCode(DWORD lastError, INT_PTR instApp);

}  // namespace qovin::win32
