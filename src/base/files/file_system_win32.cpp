#include <dirent.h>
#include <sys/stat.h>
#include <wchar.h>
#include <windows.h>

#include <cerrno>
#include <system_error>

#include "base/files/file_system.h"
#include "base/win32/utf16_text.h"

// The rules below are those of this toolchain's std::filesystem on Windows,
// read back from it (tests/windows/file_system_test.cpp compares the two):
// both separators count; the only root name is a drive, any character
// followed by `:` (`\\host` is not one); the root directory is the run of
// separators after it; the C runtime's _wstat64, _wmkdir and _wopendir do
// the work, and their errno values give the error texts.

namespace qovin::files {
namespace {

using utf16::toUtf8;
using utf16::toWide;

bool isSeparator(wchar_t c) { return c == L'/' || c == L'\\'; }

std::size_t rootNameLength(std::wstring_view path) {
  return path.size() >= 2 && path[1] == L':' && !isSeparator(path[0]) ? 2 : 0;
}

// Where the relative part begins: after the root name and root directory.
std::size_t rootEnd(std::wstring_view path) {
  std::size_t end = rootNameLength(path);
  while (end < path.size() && isSeparator(path[end])) ++end;
  return end;
}

bool hasRelativePath(std::wstring_view path) { return rootEnd(path) < path.size(); }

bool hasFilename(std::wstring_view path) { return hasRelativePath(path) && !isSeparator(path.back()); }

std::wstring_view filenameOf(std::wstring_view path) {
  if (!hasFilename(path)) return {};
  std::size_t start = path.size();
  while (start > rootEnd(path) && !isSeparator(path[start - 1])) --start;
  return path.substr(start);
}

// The path without its last element; a root stays itself.
std::wstring_view parentOf(std::wstring_view path) {
  const std::size_t root = rootEnd(path);
  if (root >= path.size()) return path;
  std::size_t end = path.size();
  if (isSeparator(path.back())) {
    // The last element is the empty one after a trailing separator.
    while (end > root && isSeparator(path[end - 1])) --end;
    return path.substr(0, end);
  }
  while (end > root && !isSeparator(path[end - 1])) --end;
  while (end > root && isSeparator(path[end - 1])) --end;
  // Down to the root: a root directory stands for one separator.
  const std::size_t name = rootNameLength(path);
  if (end == root && root > name) end = name + 1;
  return path.substr(0, end);
}

std::wstring join(std::wstring_view folder, std::wstring_view name) {
  std::wstring joined(folder);
  if (hasFilename(folder)) joined += L'\\';
  joined += name;
  return joined;
}

enum class Kind { Missing, Folder, Other, Unreadable };

struct Status {
  Kind kind;
  int error = 0;
};

Status statusOf(std::wstring_view path) {
  // _wstat64 fails on a trailing separator; the folder before it is meant.
  const std::wstring target(hasRelativePath(path) && !hasFilename(path) ? parentOf(path) : path);
  struct _stat64 info {};
  if (_wstat64(target.c_str(), &info) != 0) {
    const int error = errno;
    return {error == ENOENT || error == ENOTDIR ? Kind::Missing : Kind::Unreadable, error};
  }
  return {(info.st_mode & _S_IFMT) == _S_IFDIR ? Kind::Folder : Kind::Other};
}

std::string errorText(int error) { return std::generic_category().message(error); }

// Nothing when `path` is a folder afterwards (made now or before).
std::optional<int> makeFolder(const std::wstring& path) {
  if (_wmkdir(path.c_str()) == 0) return std::nullopt;
  const int error = errno;
  if (error == EEXIST && statusOf(path).kind == Kind::Folder) return std::nullopt;
  return error;
}

}  // namespace

bool hasRootName(std::string_view path) { return rootNameLength(toWide(path)) != 0; }

std::string childPath(std::string_view folder, std::string_view name) {
  return toUtf8(join(toWide(folder), toWide(name)));
}

std::optional<std::string> createFolders(std::string_view folder) {
  const std::wstring path = toWide(folder);
  if (path.empty()) return errorText(EINVAL);
  Status status = statusOf(path);
  if (status.kind == Kind::Folder) return std::nullopt;
  if (status.kind == Kind::Unreadable) return errorText(status.error);
  if (status.kind == Kind::Other) return errorText(ENOTDIR);

  // Walk up to the first folder that exists, noting the missing ones.
  std::vector<std::wstring> missing;
  std::wstring current(hasRelativePath(path) && !hasFilename(path) ? parentOf(path) : path);
  for (;;) {
    const std::wstring_view name = filenameOf(current);
    if (name != L"." && name != L"..") {
      missing.push_back(current);
      // A path cannot have this many levels; stop rather than loop on.
      if (missing.size() > 1000) return errorText(ENAMETOOLONG);
    }
    current = std::wstring(parentOf(current));
    if (current.empty()) break;
    status = statusOf(current);
    if (status.kind == Kind::Other) return errorText(ENOTDIR);
    // A folder, or one that cannot be looked at: creating says the rest.
    if (status.kind != Kind::Missing) break;
  }
  for (auto level = missing.rbegin(); level != missing.rend(); ++level) {
    if (const auto error = makeFolder(*level)) return errorText(*error);
  }
  return std::nullopt;
}

bool isFolder(std::string_view path) { return statusOf(toWide(path)).kind == Kind::Folder; }

std::vector<std::string> folderEntries(std::string_view folder) {
  std::vector<std::string> entries;
  const std::wstring path = toWide(folder);
  _WDIR* listing = _wopendir(path.c_str());
  if (listing == nullptr) return entries;
  while (const _wdirent* entry = _wreaddir(listing)) {
    const std::wstring_view name = entry->d_name;
    if (name == L"." || name == L"..") continue;
    entries.push_back(toUtf8(join(path, name)));
  }
  _wclosedir(listing);
  return entries;
}

}  // namespace qovin::files
