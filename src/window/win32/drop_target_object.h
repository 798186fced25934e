#pragma once

#include <ole2.h>

#include "window/win32/webview2/com_handler.h"

namespace qovin::webview2 {
template <>
inline const IID& interfaceId<IDropTarget>() {
  return IID_IDropTarget;
}
}  // namespace qovin::webview2

namespace qovin::win32 {

// The IUnknown half of the host's drop targets (OLE holds a reference per
// registration). `Derived` makes webview2::ComObject a friend so its
// destructor can stay private.
template <typename Derived>
using DropTargetObject = webview2::ComObject<Derived, IDropTarget>;

}  // namespace qovin::win32
