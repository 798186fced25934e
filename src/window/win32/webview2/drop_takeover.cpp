#include "window/win32/webview2/drop_takeover.h"

#include <vector>

#include "window/win32/wide_text.h"

namespace qovin::win32 {
namespace {

using webview2::ComPtr;

Error dropError(const char* what, HRESULT hr) {
  return Error("failed to take over file drops on the web view",
               {std::string(what) + ": " + systemErrorText(static_cast<unsigned long>(hr))});
}

}  // namespace

IDropTarget* registeredDropTarget(HWND window) {
  // RegisterDragDrop keeps the target in this window property. It is the
  // only way to reach the target the engine registered, which no API hands
  // out; where it is missing the engine's target is simply not kept.
  return static_cast<IDropTarget*>(GetPropW(window, L"OleDropTargetInterface"));
}

DropTakeover::DropTakeover(HWND parent, ComPtr<IDropTarget> ours) : parent_(parent), ours_(std::move(ours)) {}

Status DropTakeover::scan() {
  // Forget windows that are gone: a new window may reuse the handle.
  for (auto it = taken_.begin(); it != taken_.end();) {
    it = IsWindow(it->first) ? std::next(it) : taken_.erase(it);
  }
  std::vector<HWND> windows;
  EnumChildWindows(
      parent_,
      [](HWND child, LPARAM list) -> BOOL {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  Status first;
  for (HWND window : windows) {
    Status taken = takeOver(window);
    if (!taken.ok() && first.ok()) first = taken;
  }
  return first;
}

Status DropTakeover::takeOver(HWND window) {
  // Drop targets belong to the process that registers them: a window the
  // engine's browser process placed inside ours is not ours to register.
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId()) return {};
  IDropTarget* current = registeredDropTarget(window);
  auto known = taken_.find(window);
  if (known != taken_.end() && current == known->second.get()) return {};
  ComPtr<DropRouter> router = DropRouter::create(ours_.share(), ComPtr<IDropTarget>::retain(current));
  HRESULT hr = RevokeDragDrop(window);
  if (FAILED(hr) && hr != DRAGDROP_E_NOTREGISTERED) return dropError("RevokeDragDrop", hr);
  hr = RegisterDragDrop(window, router.get());
  if (FAILED(hr)) {
    // Give the window its own target back rather than none at all.
    if (current != nullptr) (void)RegisterDragDrop(window, router->engineTarget());
    return dropError("RegisterDragDrop", hr);
  }
  taken_[window] = std::move(router);
  return {};
}

void DropTakeover::release() {
  for (auto& [window, router] : taken_) {
    // Only our own registration is revoked; a window that is gone or that
    // the engine registered again is left alone.
    if (IsWindow(window) && registeredDropTarget(window) == router.get()) (void)RevokeDragDrop(window);
  }
  taken_.clear();
}

IDropTarget* DropTakeover::engineTarget(HWND window) const {
  auto found = taken_.find(window);
  return found == taken_.end() ? nullptr : found->second->engineTarget();
}

}  // namespace qovin::win32
