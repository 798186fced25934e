/*
 * Keeps two waiting lists, clicks and navigations. Each arrival first searches the other side's
 * list for its address and, failing that, joins its own, so whichever comes second completes the
 * pair.
 */
#include "window/gtk/link_click_claims.h"

#include <algorithm>

namespace qovin::gtk {
namespace {

// Keeps a page that floods clicks or navigations from growing the lists.
constexpr std::size_t kMaxWaiting = 64;

}  // namespace

// Expiry checks only the front, so calls must pass times that never go backwards. An entry exactly
// 1 s old still pairs, one of 1.001 s is dropped. A match is removed, so it cannot pair twice.
std::optional<LinkClickClaims::Entry> LinkClickClaims::take(std::deque<Entry>& entries, const std::string& url,
                                                            Clock::time_point now) {
  while (!entries.empty() && now - entries.front().at > kPairingWindow) entries.pop_front();
  const auto found = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.url == url; });
  if (found == entries.end()) return std::nullopt;
  Entry entry = std::move(*found);
  entries.erase(found);
  return entry;
}

std::optional<std::string> LinkClickClaims::clicked(const std::string& url, const std::string& documentUrl,
                                                    Clock::time_point now) {
  if (take(navigations_, url, now)) return documentUrl;
  // When full, the oldest click gives way.
  if (clicks_.size() == kMaxWaiting) clicks_.pop_front();
  clicks_.push_back({url, documentUrl, now});
  return std::nullopt;
}

std::optional<std::string> LinkClickClaims::navigated(const std::string& url, Clock::time_point now) {
  if (auto click = take(clicks_, url, now)) return click->documentUrl;
  if (navigations_.size() == kMaxWaiting) navigations_.pop_front();
  navigations_.push_back({url, {}, now});
  return std::nullopt;
}

}  // namespace qovin::gtk
