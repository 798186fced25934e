#include "bridge/document_counts.h"

#include "bridge/origin_check.h"

namespace qovin {

bool DocumentCounts::showsLocalDocument(const NativeWindow& window) const {
  return isLocalAddress(contentBase_, window.shownDocument().url);
}

}  // namespace qovin
