#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qovin::files {

// The few file-system rules the core needs, on paths held as UTF-8 text.
// Each system links its own implementation: file_system_std.cpp hands them
// to std::filesystem; file_system_win32.cpp follows std::filesystem's
// Windows rules through the same C runtime calls, because std::filesystem
// drags its locale and stream machinery into the statically linked
// qovin.exe (about 800 KB of a file that must stay under 1.5 MB). The
// Windows test program compares the two, case by case.

// Whether `path` begins with a root name: a drive (`C:`) or a server
// (`\\host`) on Windows; POSIX paths have none.
[[nodiscard]] bool hasRootName(std::string_view path);

// `folder` followed by the path component `name`, joined as std::filesystem
// joins them: a separator goes between them unless `folder` is empty, ends in
// a separator or is a bare root name.
[[nodiscard]] std::string childPath(std::string_view folder, std::string_view name);

// Creates `folder` and every missing folder above it. Nothing when it exists
// as a folder afterwards; else the C library's text for what failed.
[[nodiscard]] std::optional<std::string> createFolders(std::string_view folder);

// Whether `path` names a folder (links followed).
[[nodiscard]] bool isFolder(std::string_view path);

// The paths of the entries directly inside `folder` (never `.` or `..`), in
// the order the system lists them. Listing stops at the first entry the
// system cannot read; a path that is no readable folder has none.
[[nodiscard]] std::vector<std::string> folderEntries(std::string_view folder);

}  // namespace qovin::files
