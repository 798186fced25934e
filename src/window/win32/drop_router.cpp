/*
 * Forwards each OLE drag to one of two drop targets, picked in DragEnter by whether the data lists
 * files. The pick stays in current_, a raw pointer kept valid by the references in files_ and
 * engine_, until DragLeave or Drop clears it. Without a target, moves and drops succeed with no
 * effect.
 */
#include "window/win32/drop_router.h"

#include "window/win32/file_drop_target.h"

namespace qovin::win32 {

using webview2::ComPtr;

bool carriesFiles(IDataObject* data) { return !droppedPaths(data).empty(); }

ComPtr<DropRouter> DropRouter::create(ComPtr<IDropTarget> files, ComPtr<IDropTarget> engine) {
  return ComPtr<DropRouter>::adopt(new DropRouter(std::move(files), std::move(engine)));
}

HRESULT DropRouter::DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
  current_ = carriesFiles(data) ? files_.get() : engine_.get();
  if (current_ == nullptr) {
    if (effect != nullptr) *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  return current_->DragEnter(data, keyState, point, effect);
}

HRESULT DropRouter::DragOver(DWORD keyState, POINTL point, DWORD* effect) {
  if (current_ == nullptr) {
    if (effect != nullptr) *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  return current_->DragOver(keyState, point, effect);
}

HRESULT DropRouter::DragLeave() {
  IDropTarget* target = std::exchange(current_, nullptr);
  return target == nullptr ? S_OK : target->DragLeave();
}

HRESULT DropRouter::Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) {
  // Cleared before the call goes out, so a call that reaches the router while the target handles
  // the drop finds no drag under way.
  IDropTarget* target = std::exchange(current_, nullptr);
  if (target == nullptr) {
    if (effect != nullptr) *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  return target->Drop(data, keyState, point, effect);
}

}  // namespace qovin::win32
