/*
 * Decides whether a page may use the bridge, from its address and its window's label. A page of
 * the content base's own origin is local before any rule is read; otherwise the first rule in list
 * order that matches both window and domain admits it. When no rule does, the refusal text tells
 * which half was missing.
 */
#include "bridge/origin_check.h"

#include <algorithm>

namespace qovin {
namespace {

constexpr const char* kRemoteAccessDocs =
    ". See https://docs.ai-qovin.com/host/configuration#security.remoteAccess and "
    "https://docs.ai-qovin.com/host/security#remote-pages";

bool matchesWindow(const RemoteAccessRule& rule, const std::string& label) {
  return std::find(rule.windows.begin(), rule.windows.end(), label) != rule.windows.end();
}

// A rule without a scheme accepts any scheme. The host is compared whole, so a rule for a domain
// does not cover its subdomains.
bool matchesDomain(const RemoteAccessRule& rule, const std::optional<Url>& page) {
  // Only a domain name can match: an IP address or a missing host never does.
  if (!page || page->hostKind() != Url::HostKind::Domain) return false;
  if (rule.scheme && *rule.scheme != page->scheme()) return false;
  return rule.domain == page->serializedHost();
}

}  // namespace

RemoteAccessList::Verdict RemoteAccessList::judge(const Url& contentBase, const std::string& label,
                                                  const std::string& currentUrl) const {
  return judge(contentBase, label, currentUrl, Url::parse(currentUrl));
}

RemoteAccessList::Verdict RemoteAccessList::judge(const Url& contentBase, const std::string& label,
                                                  const std::string& currentUrl,
                                                  const std::optional<Url>& page) const {
  if (page && isSameOrigin(contentBase, *page)) return Local{};

  bool windowMatched = false;
  bool domainMatched = false;
  {
    std::lock_guard lock(mutex_);
    for (const auto& rule : rules_) {
      const bool window = matchesWindow(rule, label);
      const bool domain = matchesDomain(rule, page);
      // The verdict carries a copy of the rule, so it stays usable after the lock is released.
      if (window && domain) return Allowed{rule};
      // The two flags may come from different rules: if one matches only the window and another
      // only the domain, the page is still refused, and the text names the URL.
      windowMatched = windowMatched || window;
      domainMatched = domainMatched || domain;
    }
  }
  if (windowMatched) return Refused{"Scope not defined for URL `" + currentUrl + "`" + kRemoteAccessDocs};
  if (domainMatched) return Refused{"Scope not defined for window `" + label + "`" + kRemoteAccessDocs};
  return Refused{"Scope not defined for window `" + label + "` and URL `" + currentUrl + "`" + kRemoteAccessDocs};
}

}  // namespace qovin
