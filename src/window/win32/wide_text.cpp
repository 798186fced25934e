/*
 * Turns a Windows error code into UTF-8 text from the system's message table, falling back to the
 * number itself when no message is found.
 */
#include "window/win32/wide_text.h"

#include <windows.h>

namespace qovin::win32 {

std::string systemErrorText(unsigned long code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
      0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length == 0 || buffer == nullptr) return "unknown error " + std::to_string(code);
  std::wstring text(buffer, length);
  // FormatMessageW allocated this buffer; text already holds its own copy.
  LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
  return toUtf8(text);
}

}  // namespace qovin::win32
