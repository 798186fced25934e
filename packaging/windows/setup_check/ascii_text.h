#pragma once

#include <string>

namespace qovin::setup {

// A name from the system (an account, a host, a certificate's subject) for
// the checker's one-line reports, which the setup shows as they are: printable
// ASCII kept, anything else as "?", so no byte of it can upset the caller.
inline std::string ascii(const std::wstring& text) {
  std::string out;
  for (const wchar_t c : text) out += (c >= 0x20 && c < 0x7F) ? static_cast<char>(c) : '?';
  return out;
}

}  // namespace qovin::setup
