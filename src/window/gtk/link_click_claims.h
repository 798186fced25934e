#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>

namespace qovin::gtk {

// Pairs the engine's navigations to addresses it does not load (mailto:,
// tel:, …) with the link clicks the top document reported.
//
// WebKitGTK asks about every frame's navigation the same way and never says
// which frame navigates, so a navigation alone cannot tell the page's own
// mail link from an embedded frame that sets its `location`. The host's
// script world, which runs in the top document only, reports each click on a
// link to such an address; only a navigation that matches such a click is
// handed over. The two arrive in either order, so each side waits a short
// while for the other, and each click pairs with one navigation at most.
class LinkClickClaims {
 public:
  using Clock = std::chrono::steady_clock;
  // How long one side waits for the other: far longer than the two messages
  // ever lie apart, far shorter than a person clicks twice.
  static constexpr Clock::duration kPairingWindow = std::chrono::seconds(1);

  // The top document at `documentUrl` saw a click on a link to `url`.
  // Returns that document's address when a navigation to `url` was waiting.
  std::optional<std::string> clicked(const std::string& url, const std::string& documentUrl, Clock::time_point now);
  // The engine was asked to navigate to `url` (and the navigation was
  // cancelled). Returns the address of the document whose click it matches.
  std::optional<std::string> navigated(const std::string& url, Clock::time_point now);

 private:
  struct Entry {
    std::string url;
    std::string documentUrl;  // empty for a navigation
    Clock::time_point at;
  };
  static std::optional<Entry> take(std::deque<Entry>& entries, const std::string& url, Clock::time_point now);

  std::deque<Entry> clicks_;
  std::deque<Entry> navigations_;
};

}  // namespace qovin::gtk
