#pragma once

#include <map>

#include <windows.h>
#include <ole2.h>

#include "base/result.h"
#include "window/win32/drop_router.h"
#include "window/win32/webview2/com_handler.h"

namespace qovin::win32 {

// The host's file-drop target on the engine's windows. The engine registers
// a drop target of its own on the windows it creates inside ours (at
// controller creation and later, as pages need them); that target would hand
// dropped files to the page. Every such window gets a router instead, which
// holds a reference to the engine's own target and hands it every drag that
// carries no files, so the page's own drag and drop keeps working.
class DropTakeover {
 public:
  DropTakeover(HWND parent, webview2::ComPtr<IDropTarget> ours);
  DropTakeover(const DropTakeover&) = delete;
  DropTakeover& operator=(const DropTakeover&) = delete;
  ~DropTakeover() { release(); }

  // Registers ours on every window inside the parent that does not have it
  // yet. A window whose registration failed is left as it was and tried
  // again by the next scan; the first failure is the result.
  Status scan();
  // Revokes our registrations and lets go of the engine's targets (before
  // the engine closes its windows).
  void release();

  // The engine's own target on a window we took over, or null.
  [[nodiscard]] IDropTarget* engineTarget(HWND window) const;

 private:
  Status takeOver(HWND window);

  HWND parent_;
  webview2::ComPtr<IDropTarget> ours_;
  std::map<HWND, webview2::ComPtr<DropRouter>> taken_;
};

// The drop target OLE has registered on a window now, or null.
IDropTarget* registeredDropTarget(HWND window);

}  // namespace qovin::win32
