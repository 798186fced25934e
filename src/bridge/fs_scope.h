#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace qovin {

// The file-system scope: configured patterns plus the paths the user dropped
// on a window. Nothing in this program reads it yet; it records what a
// future file operation would be allowed to touch. Paths are UTF-8 text as
// the system reported them. Thread-safe.
class FsScope {
 public:
  explicit FsScope(std::vector<std::string> patterns) : patterns_(std::move(patterns)) {}

  // A dropped file is allowed by itself; a dropped folder together with the
  // entries directly inside it, not deeper ones.
  void allowDropped(const std::string& path);

  [[nodiscard]] bool isAllowed(const std::string& path) const;
  [[nodiscard]] std::size_t allowedCount() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> patterns_;
  std::set<std::string> allowed_;
};

}  // namespace qovin
