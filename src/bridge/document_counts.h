#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "base/url.h"
#include "window/native_window.h"

namespace qovin {

// A window's documents, numbered by their page-load signals: what the host
// keeps for a page (its listeners, the way back to it) belongs to one
// number and ends when the next one starts.
using DocumentNumber = std::uint64_t;

// The host's view of each window's documents. The receiver counts the
// page-load signals; the event channel and the reply path read the count and
// ask whether the document shown may receive the host's texts. Main thread
// only.
class DocumentCounts {
 public:
  explicit DocumentCounts(Url contentBase);

  [[nodiscard]] DocumentNumber current(const std::string& label) const {
    const auto found = entries_.find(label);
    return found == entries_.end() ? 0 : found->second.count;
  }

  // The page-load signal arrived from the document `window` shows. It starts
  // a new document only when the engine has committed one since the last
  // signal that did: a page that sends the signal again is still the same
  // document, and must not empty what the host keeps for it. Returns whether
  // a document started.
  bool started(const NativeWindow& window) {
    const std::uint64_t shown = window.shownDocument().number;
    Entry& entry = entries_[window.label()];
    if (entry.counted && entry.shownWhenCounted == shown) return false;
    entry.counted = true;
    entry.shownWhenCounted = shown;
    ++entry.count;
    return true;
  }

  // Whether the host may put anything into the document `window` shows:
  // only a local one. Judged on the document the engine has committed, not
  // on the address the view may be on its way to.
  [[nodiscard]] bool showsLocalDocument(const NativeWindow& window) const;

  // `script` made to run only in a local document. A script is handed to the
  // engine now and runs in the page later: while the view is on its way to
  // another document (one that may already have committed in the engine's
  // web process before the host hears of it), it could otherwise land there.
  // The page's own `location` cannot be replaced, so the test holds there.
  [[nodiscard]] std::string onlyInLocalDocument(std::string_view script) const;

 private:
  struct Entry {
    DocumentNumber count = 0;
    bool counted = false;
    std::uint64_t shownWhenCounted = 0;
  };
  Url contentBase_;
  std::string localGuard_;  // the opening of onlyInLocalDocument's form
  std::map<std::string, Entry> entries_;
};

}  // namespace qovin
