/*
 * Confines host scripts to documents of the content base's origin, by a test inside the script and
 * another on the window's committed address.
 */
#include "bridge/document_counts.h"

#include "base/json_writer.h"
#include "bridge/origin_check.h"

namespace qovin {

// contentBase_ is declared before localGuard_, so it is already set when the guard reads its
// origin.
DocumentCounts::DocumentCounts(Url contentBase)
    : contentBase_(std::move(contentBase)),
      localGuard_("if(location.origin===" + json::quoteJsonString(contentBase_.origin()) + "){") {}

std::string DocumentCounts::onlyInLocalDocument(std::string_view script) const {
  std::string guarded;
  guarded.reserve(localGuard_.size() + script.size() + 1);
  guarded.append(localGuard_).append(script).push_back('}');
  return guarded;
}

bool DocumentCounts::showsLocalDocument(const NativeWindow& window) const {
  return isSameOrigin(contentBase_, std::string_view(window.shownDocument().url));
}

}  // namespace qovin
