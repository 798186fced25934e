#pragma once

// UTF-8 (the core's text) to and from UTF-16 (the Windows API's), at the OS
// edge only. Invalid input becomes U+FFFD rather than an error: these texts
// are titles, paths and page messages, never security decisions. Windows
// builds only (the core's file-system rules and the Win32 backend use it).

#include <string>
#include <string_view>

namespace qovin::utf16 {

std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view utf16);

}  // namespace qovin::utf16
