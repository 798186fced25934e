#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "config/app_config.h"
#include "base/url.h"

namespace qovin {

// The remote-access list: which non-local pages may use the bridge, and for
// what. Read-only after start-up; the lock is held only during a lookup.
class RemoteAccessList {
 public:
  explicit RemoteAccessList(std::vector<RemoteAccessRule> rules) : rules_(std::move(rules)) {}

  struct Local {};
  struct Allowed { RemoteAccessRule rule; };
  struct Refused { std::string text; };
  using Verdict = std::variant<Local, Allowed, Refused>;

  // Judges a page by the address its window shows now (`currentUrl`, unparsed
  // as the window reported it) against the content base URL.
  Verdict judge(const Url& contentBase, const std::string& label, const std::string& currentUrl) const;
  // The same, with `currentUrl` already parsed (nothing when it is no URL).
  Verdict judge(const Url& contentBase, const std::string& label, const std::string& currentUrl,
                const std::optional<Url>& page) const;

 private:
  mutable std::mutex mutex_;
  std::vector<RemoteAccessRule> rules_;
};

}  // namespace qovin
