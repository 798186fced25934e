#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "window/native_window.h"

namespace qovin {

// A window's documents, numbered by their page-load signals: what the host
// keeps for a page (its listeners, the way back to it) belongs to one
// number and ends when the next one starts.
using DocumentNumber = std::uint64_t;

// The page-load signals of each window's documents. The receiver counts
// them; the event channel reads the count and asks whether the document it
// counted last is still the one the engine shows. Main thread only.
class PageLoadSignals {
 public:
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

  // Whether the document whose signal was counted last is still the one the
  // engine shows. When the engine has committed another since (a document
  // whose signal is still on its way), or has lost it (its process ended),
  // what the host kept for the counted document holds nothing any more.
  [[nodiscard]] bool countedDocumentIsShown(const NativeWindow& window) const {
    const auto found = entries_.find(window.label());
    return found != entries_.end() && found->second.counted &&
           found->second.shownWhenCounted == window.shownDocument().number;
  }

 private:
  struct Entry {
    DocumentNumber count = 0;
    bool counted = false;
    std::uint64_t shownWhenCounted = 0;
  };
  std::map<std::string, Entry> entries_;
};

}  // namespace qovin
