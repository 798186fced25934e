#pragma once

#include <string_view>

#include "base/url.h"
#include "window/native_window.h"
#include "window/page_script.h"

namespace qovin {

// The application's own site (the content base's origin): the documents the
// host trusts and the only ones its events, listener records and answers for
// gone documents may reach. Immutable; shared by the receiver, the reply
// path and the event channel.
class LocalSite {
 public:
  explicit LocalSite(Url contentBase) : contentBase_(std::move(contentBase)) {}

  [[nodiscard]] const Url& contentBase() const noexcept { return contentBase_; }
  // Whether the document `window` has committed is local. Judged on that
  // document, not on the address the view may be on its way to. Main thread.
  [[nodiscard]] bool isShownIn(const NativeWindow& window) const {
    return isSameOrigin(contentBase_, std::string_view(window.shownDocument().url));
  }
  // `body` as a script that runs only in a local document.
  [[nodiscard]] PageScript script(std::string body) const { return PageScript::forSite(contentBase_, std::move(body)); }

 private:
  Url contentBase_;
};

}  // namespace qovin
