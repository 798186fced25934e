#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace qovin {

// A window's documents, numbered by their page-load signals: what the host
// keeps for a page (its listeners, the way back to it) belongs to one
// number and ends when the next one starts.
using DocumentNumber = std::uint64_t;

// How many documents each window has started. The receiver counts the
// page-load signals; the event channel and the reply path read the count.
// Main thread only.
class DocumentCounts {
 public:
  [[nodiscard]] DocumentNumber current(const std::string& label) const {
    const auto found = counts_.find(label);
    return found == counts_.end() ? 0 : found->second;
  }
  void started(const std::string& label) { ++counts_[label]; }

 private:
  std::map<std::string, DocumentNumber> counts_;
};

}  // namespace qovin
