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
//
// A window without a drop target of its own is left alone: OLE looks for a
// target from the window under the pointer up through its ancestors, so a
// drag there reaches the target of an ancestor (ours on the window, or the
// engine's on a parent), and the engine stays free to register one later,
// which the next scan then takes over.
//
// What this assumes about the runtime, and what is checked before relying on
// it (drop_takeover.cpp):
// - The engine's windows that carry drop targets belong to our process. A
//   window of another process is skipped: OLE registers targets only for
//   windows of the calling process, and the value of its property means
//   nothing in our address space.
// - OLE keeps the registered target in the window property
//   "OleDropTargetInterface" (no API hands out a window's target). Before
//   that pointer is used, RegisterDragDrop must answer that the window is
//   already registered and RevokeDragDrop must succeed, and the pointer must
//   look like a COM object of a module loaded in this process. Where that
//   does not hold, the window's target is only replaced: file drags are the
//   host's, other drags there get no effect, and the pointer is never called.
class DropTakeover {
 public:
  DropTakeover(HWND parent, webview2::ComPtr<IDropTarget> ours);
  DropTakeover(const DropTakeover&) = delete;
  DropTakeover& operator=(const DropTakeover&) = delete;
  ~DropTakeover() { release(); }

  // Registers ours on every window inside the parent that has a target of
  // the engine's and not ours yet. A window whose registration failed is
  // left as it was and tried again by the next scan; the first failure is
  // the result.
  Status scan();
  // Whether the last scan left a window of ours without any target: the
  // engine may still register one there without creating a window, which
  // only another look will see.
  [[nodiscard]] bool awaitsTargets() const { return awaitsTargets_; }
  // Revokes our registrations and lets go of the engine's targets (before
  // the engine closes its windows).
  void release();

 private:
  Status takeOver(HWND window);

  HWND parent_;
  webview2::ComPtr<IDropTarget> ours_;
  std::map<HWND, webview2::ComPtr<DropRouter>> taken_;
  bool awaitsTargets_ = false;
};

// The drop target OLE has registered on a window now, or null. Only a value
// to compare: see DropTakeover for when it may be called.
IDropTarget* registeredDropTarget(HWND window);

// Whether `pointer` can be read as a COM object of this process: readable
// memory whose first word (the interface's function table) lies in a loaded
// module's image. Calls nothing through it.
bool looksLikeComObject(const void* pointer);

}  // namespace qovin::win32
