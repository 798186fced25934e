// The core's file-system rules on Windows (src/base/files/file_system_win32.cpp)
// against this toolchain's std::filesystem, which the program used before and
// which still decides what is right: the same texts, the same folders made,
// the same failures with the same error texts.
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "base/files/file_system.h"
#include "window/win32/wide_text.h"

namespace qovin::win32 {
namespace {

namespace fs = std::filesystem;

std::string text(const fs::path& path) { return toUtf8(path.wstring()); }

// Path texts of every shape the rules distinguish: drives with and without a
// root directory, separators of both kinds and in runs, trailing ones,
// server-like prefixes, dots, a letter outside ASCII before the colon.
const char* const kPaths[] = {
    "",           "C:",         "c:x",           "1:",           "\xc3\xa9:",     ":",
    "a",          "ab:",        "\\\\server",    "//host/share", "\\\\",          "\\\\\\a",
    "/:",         "/:x",        "x/y",           "C:\\",         "C:/",           "C:\\a",
    "C:\\a\\",    "C:\\a//",    "C:\\\\a",       "rel",          "rel\\",         ".",
    "..",         "/",          "\\\\?\\C:\\x",  "a\\\\b",       "C:a",           "com.ai-qovin.dev",
    "C:\\Users\\ann\\AppData\\Local",
};

TEST(FileSystemRules, RootNamesAndJoinsAreStdFilesystemsOnes) {
  for (const char* path : kPaths) {
    const fs::path reference(toWide(path));
    EXPECT_EQ(files::hasRootName(path), reference.has_root_name()) << path;
    EXPECT_EQ(files::childPath(path, "x"), text(reference / L"x")) << path;
    EXPECT_EQ(files::childPath(path, "\xe6\x99\xba"), text(reference / toWide("\xe6\x99\xba"))) << path;
  }
}

// Two identical trees in a fresh temporary folder: one for our rules, one
// for std::filesystem. Each holds a folder `exists` and a file `file`.
class FileSystemTwins : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    ASSERT_NE(GetTempPathW(MAX_PATH + 1, temp), 0u);
    base_ = fs::path(temp) / (L"qovin-files-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(GetTickCount64()));
    for (const fs::path& root : {ours(), theirs()}) {
      fs::create_directories(root / "exists");
      fs::create_directories(root / "listed" / "sub");
      std::ofstream(root / "file") << "x";
      std::ofstream(root / "listed" / "a.txt") << "x";
      std::ofstream(root / "listed" / "sub" / "deep.txt") << "x";
    }
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }
  fs::path ours() const { return base_ / "ours"; }
  fs::path theirs() const { return base_ / "theirs"; }

  fs::path base_;
};

TEST_F(FileSystemTwins, CreatingFoldersMakesAndFailsAsStdFilesystemDoes) {
  // Relative to each tree's root, which ends in a folder name; whether
  // std::filesystem refuses it.
  const struct {
    const char* relative;
    bool fails;
  } cases[] = {
      {"\\new\\deep\\er", false},         {"\\exists", false},
      {"\\exists\\.", false},              {"\\trail\\", false},
      {"\\trail2//", false},                {"/mixed\\sl/a", false},
      {"\\dots\\.\\x\\..\\y", false},       {"\\exists\\\\double\\new", false},
      {"\\\xe6\x99\xba\xe8\x83\xbd", false}, {"\\file", true},
      {"\\file\\", true},                  {"\\file\\child", true},
      {"\\file\\child\\deeper", true},
  };
  for (const auto& c : cases) {
    const std::string mine = text(ours()) + c.relative;
    const std::wstring reference = theirs().wstring() + toWide(c.relative);
    const std::optional<std::string> failure = files::createFolders(mine);
    std::error_code error;
    fs::create_directories(reference, error);
    EXPECT_EQ(static_cast<bool>(error), c.fails) << c.relative << ": " << error.message();
    EXPECT_EQ(failure, error ? std::optional<std::string>(error.message()) : std::nullopt) << c.relative;
    std::error_code ignored;
    EXPECT_EQ(fs::is_directory(toWide(mine), ignored), fs::is_directory(reference, ignored)) << c.relative;
  }
  // Every folder made on one side was made on the other.
  std::vector<std::wstring> made[2];
  for (int side = 0; side < 2; ++side) {
    const fs::path root = side == 0 ? ours() : theirs();
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      made[side].push_back(entry.path().lexically_relative(root).wstring());
    }
    std::sort(made[side].begin(), made[side].end());
  }
  EXPECT_EQ(made[0], made[1]);

  std::error_code error;
  fs::create_directories(L"", error);
  EXPECT_EQ(files::createFolders(""), std::optional<std::string>(error.message()));
}

TEST_F(FileSystemTwins, FoldersAndTheirEntriesAreStdFilesystemsOnes) {
  const char* const cases[] = {"\\listed", "\\listed\\", "/listed", "\\listed\\sub", "\\file",
                               "\\file\\", "\\missing", "\\exists", ""};
  for (const char* relative : cases) {
    const std::string path = text(ours()) + relative;
    const std::wstring wide = toWide(path);
    std::error_code error;
    EXPECT_EQ(files::isFolder(path), fs::is_directory(wide, error)) << relative;

    std::vector<std::string> expected;
    for (fs::directory_iterator it(wide, error), end; !error && it != end; it.increment(error)) {
      expected.push_back(text(it->path()));
    }
    std::vector<std::string> listed = files::folderEntries(path);
    std::sort(expected.begin(), expected.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(listed, expected) << relative;
  }
  std::error_code ignored;
  EXPECT_EQ(files::isFolder(""), fs::is_directory(L"", ignored));
  EXPECT_EQ(files::folderEntries(text(ours()) + "\\listed").size(), 2u);
}

}  // namespace
}  // namespace qovin::win32
