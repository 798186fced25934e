#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>

namespace qovin::gtk {

// The documents a view has committed, whether it is on its way to the next
// one, and the view itself while it lives: what the window reports as its
// shown document, and what the engine's replies check before they send.
// Main thread only.
struct ViewDocuments {
  std::uint64_t committed = 0;
  std::string committedUrl;       // the address the last committed document has
  bool navigating = false;        // from a load's start until it commits or ends
  WebKitWebView* view = nullptr;  // null once the view is gone
};

}  // namespace qovin::gtk
