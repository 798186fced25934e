#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "base/url.h"

namespace qovin {

// A script the host hands an engine to run in a page, made for the origin it
// is meant for and run only in a document of that origin. A script handed
// over now runs later, and by then the view may show another document: one
// that committed in the engine's web process before the host heard of it.
// The page's own `location` cannot be replaced, so the test holds in any
// document. Every script the host runs in a page is one of these: a backend
// takes nothing else, so no path can hand an engine a bare script.
class PageScript {
 public:
  // For documents of `site`'s origin (the host's own events, the listener
  // store, answers into the application). A site whose documents take their
  // origin from elsewhere (see isSameOrigin) gets a script that runs nowhere.
  static PageScript forSite(const Url& site, std::string body);
  // For the document at `address` and others of its origin (the answer to a
  // call goes to the document that posted it, which may be another site the
  // remote-access rules let in). A document whose origin its address does
  // not tell (about:blank, data:, blob:) gets it only at that very address:
  // it still learns why its call was refused.
  static PageScript forDocumentAt(std::string_view address, std::string body);

  // What the engine runs.
  [[nodiscard]] const std::string& text() const noexcept { return text_; }
  // Where the script runs: in documents whose `location.origin` is origin(),
  // or (when that is empty) in a document whose `location.href` is address();
  // both empty: nowhere.
  [[nodiscard]] const std::string& origin() const noexcept { return origin_; }
  [[nodiscard]] const std::string& address() const noexcept { return address_; }
  // What runs there, without the test around it.
  [[nodiscard]] std::string_view body() const noexcept {
    return text_.empty() ? std::string_view() : std::string_view(text_).substr(bodyStart_, text_.size() - bodyStart_ - 1);
  }

 private:
  PageScript() = default;
  // `script` (its origin or address set) with `body` inside
  // `if(location.<property>===<that value>){…}`.
  static PageScript guardedAs(PageScript script, std::string_view property, std::string body);

  std::string text_;
  std::string origin_;
  std::string address_;
  std::size_t bodyStart_ = 0;
};

}  // namespace qovin
