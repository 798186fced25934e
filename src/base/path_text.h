#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qovin {

// UTF-8 text <-> filesystem path, the same on every platform (on Windows a
// plain std::string path would go through the ANSI code page).
inline std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string pathToUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace qovin
