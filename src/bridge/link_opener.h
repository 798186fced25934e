#pragma once

#include <optional>
#include <string>

#include "base/regex.h"
#include "base/result.h"
#include "window/platform.h"

namespace qovin {

// Opens links from pages outside the program, within the shell-open scope.
// Safe to use from several task-pool threads at once.
class LinkOpener {
 public:
  LinkOpener(Platform& platform, std::optional<Regex> scope) : platform_(platform), scope_(std::move(scope)) {}

  // `with` names a program from the fixed table (any letter case); absent
  // means the user's default handler.
  Status open(const std::string& path, const std::optional<std::string>& with) const;

 private:
  Platform& platform_;
  std::optional<Regex> scope_;  // no pattern: every link passes
};

// The program name handed to the system for a `with` value, if it is known.
std::optional<std::string> programForName(const std::string& with);

}  // namespace qovin
