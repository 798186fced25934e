#include "bridge/fs_scope.h"

#include <system_error>

namespace qovin {

void FsScope::allowDropped(const std::filesystem::path& path) {
  std::vector<std::filesystem::path> entries{path};
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    // Unreadable entries are skipped: a drop never fails because of them.
    for (std::filesystem::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
      entries.push_back(it->path());
    }
  }
  std::lock_guard lock(mutex_);
  allowed_.insert(entries.begin(), entries.end());
}

bool FsScope::isAllowed(const std::filesystem::path& path) const {
  std::lock_guard lock(mutex_);
  return allowed_.count(path) != 0;
}

std::size_t FsScope::allowedCount() const {
  std::lock_guard lock(mutex_);
  return allowed_.size();
}

}  // namespace qovin
