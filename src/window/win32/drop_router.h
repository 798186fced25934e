#pragma once

#include <ole2.h>

#include "window/win32/drop_target_object.h"
#include "window/win32/webview2/com_handler.h"

namespace qovin::win32 {

// The drop target registered on a window of the engine's in place of its own.
// A drag that carries files (CF_HDROP) goes to the host's file target, so the
// page never sees the files; any other drag (a link, text, the page's own
// drag and drop) goes to the engine's target, which hands it to the page.
// The choice is made once per drag, at DragEnter, and every later call of
// that drag goes to the same target.
class DropRouter final : public DropTargetObject<DropRouter> {
 public:
  // `engine` may be null (the window had no target of its own): drags
  // without files are then refused, as they would have been.
  static webview2::ComPtr<DropRouter> create(webview2::ComPtr<IDropTarget> files,
                                             webview2::ComPtr<IDropTarget> engine);

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

  [[nodiscard]] IDropTarget* engineTarget() const { return engine_.get(); }

 private:
  friend class webview2::ComObject<DropRouter, IDropTarget>;
  DropRouter(webview2::ComPtr<IDropTarget> files, webview2::ComPtr<IDropTarget> engine)
      : files_(std::move(files)), engine_(std::move(engine)) {}
  ~DropRouter() = default;

  webview2::ComPtr<IDropTarget> files_;
  webview2::ComPtr<IDropTarget> engine_;
  // The target of the drag under way (files_ or engine_), or null.
  IDropTarget* current_ = nullptr;
};

// Whether the data object holds at least one file of the shell's kind.
bool carriesFiles(IDataObject* data);

}  // namespace qovin::win32
