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

// Committed, readable memory with at least `size` bytes from `address`.
bool readable(const void* address, std::size_t size, DWORD wantedType) {
  MEMORY_BASIC_INFORMATION info{};
  if (VirtualQuery(address, &info, sizeof(info)) != sizeof(info)) return false;
  if (info.State != MEM_COMMIT || (wantedType != 0 && info.Type != wantedType)) return false;
  constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                              PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
  if ((info.Protect & kReadable) == 0 || (info.Protect & (PAGE_GUARD | PAGE_NOACCESS)) != 0) return false;
  const auto end = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
  return static_cast<const char*>(address) + size <= end;
}

}  // namespace

IDropTarget* registeredDropTarget(HWND window) {
  return static_cast<IDropTarget*>(GetPropW(window, L"OleDropTargetInterface"));
}

bool looksLikeComObject(const void* pointer) {
  if (pointer == nullptr || !readable(pointer, sizeof(void*), 0)) return false;
  const void* table = *static_cast<const void* const*>(pointer);
  // IUnknown's three entries at least, in a module's image.
  return table != nullptr && readable(table, 3 * sizeof(void*), MEM_IMAGE);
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
  awaitsTargets_ = false;
  for (HWND window : windows) {
    Status taken = takeOver(window);
    if (!taken.ok() && first.ok()) first = taken;
  }
  return first;
}

Status DropTakeover::takeOver(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId()) return {};
  IDropTarget* current = registeredDropTarget(window);
  // No target of its own: the walk up to an ancestor's target stays open.
  if (current == nullptr) {
    awaitsTargets_ = true;
    return {};
  }
  auto known = taken_.find(window);
  if (known != taken_.end() && current == known->second.get()) return {};
  // OLE's own answer that the window holds a registration, before the
  // property's value is trusted to be it. Should the window turn out to have
  // none, the registration this made is taken back: no target, no router.
  HRESULT hr = RegisterDragDrop(window, ours_.get());
  if (SUCCEEDED(hr)) {
    (void)RevokeDragDrop(window);
    return {};
  }
  if (hr != DRAGDROP_E_ALREADYREGISTERED) return dropError("RegisterDragDrop", hr);
  // The reference is taken before RevokeDragDrop drops OLE's, which may have
  // been the last one.
  ComPtr<IDropTarget> engine;
  if (looksLikeComObject(current)) engine = ComPtr<IDropTarget>::retain(current);
  hr = RevokeDragDrop(window);
  if (FAILED(hr)) return dropError("RevokeDragDrop", hr);
  ComPtr<DropRouter> router = DropRouter::create(ours_.share(), std::move(engine));
  hr = RegisterDragDrop(window, router.get());
  if (FAILED(hr)) {
    // Give the window its own target back rather than none at all.
    if (router->engineTarget() != nullptr) (void)RegisterDragDrop(window, router->engineTarget());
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

}  // namespace qovin::win32
