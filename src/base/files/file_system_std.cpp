/*
 * Turns UTF-8 text into std::filesystem paths, lets the library do the work and turns resulting
 * paths back into UTF-8. The calls that touch the disk take an error_code, so a file-system
 * failure comes back as a text, as false or as a shorter list.
 */
#include <filesystem>
#include <system_error>

#include "base/files/file_system.h"

namespace qovin::files {
namespace {

// On Windows a plain std::string would go through the ANSI code page; UTF-8
// goes through char8_t everywhere.
std::filesystem::path fromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string toUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

bool hasRootName(std::string_view path) { return fromUtf8(path).has_root_name(); }

std::string childPath(std::string_view folder, std::string_view name) {
  return toUtf8(fromUtf8(folder) / fromUtf8(name));
}

std::optional<std::string> createFolders(std::string_view folder) {
  std::error_code error;
  std::filesystem::create_directories(fromUtf8(folder), error);
  // Only the error code counts: create_directories also returns false when the folder already
  // exists.
  if (error) return error.message();
  return std::nullopt;
}

bool isFolder(std::string_view path) {
  std::error_code error;
  return std::filesystem::is_directory(fromUtf8(path), error);
}

std::vector<std::string> folderEntries(std::string_view folder) {
  std::vector<std::string> entries;
  std::error_code error;
  // A failed open leaves `error` set and the list empty; a failed increment ends the loop and
  // keeps the entries gathered so far.
  for (std::filesystem::directory_iterator it(fromUtf8(folder), error), end; !error && it != end;
       it.increment(error)) {
    entries.push_back(toUtf8(it->path()));
  }
  return entries;
}

}  // namespace qovin::files
