#include "bridge/fs_scope.h"

#include "base/files/file_system.h"

namespace qovin {

void FsScope::allowDropped(const std::string& path) {
  std::vector<std::string> entries{path};
  if (files::isFolder(path)) {
    // Unreadable entries are skipped: a drop never fails because of them.
    for (std::string& entry : files::folderEntries(path)) entries.push_back(std::move(entry));
  }
  std::lock_guard lock(mutex_);
  allowed_.insert(entries.begin(), entries.end());
}

bool FsScope::isAllowed(const std::string& path) const {
  std::lock_guard lock(mutex_);
  return allowed_.count(path) != 0;
}

std::size_t FsScope::allowedCount() const {
  std::lock_guard lock(mutex_);
  return allowed_.size();
}

}  // namespace qovin
