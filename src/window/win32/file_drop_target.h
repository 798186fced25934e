#pragma once

#include <functional>
#include <string>
#include <vector>

#include <ole2.h>

#include "window/win32/drop_target_object.h"
#include "window/win32/webview2/com_handler.h"
#include "window/window_event.h"

namespace qovin::win32 {

// The host's OLE drop target: collects the file paths of the dragged data and
// reports hovered, dropped or cancelled. Registered on the window and, when
// file drop is on, in place of the engine's own targets on its child windows,
// so a dropped file never reaches the page as a drop.
class FileDropTarget final : public DropTargetObject<FileDropTarget> {
 public:
  using Report = std::function<void(WindowEvent&)>;
  static webview2::ComPtr<FileDropTarget> create(Report report);

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

  // The window went away: report nothing more.
  void detach() { report_ = nullptr; }

 private:
  friend class webview2::ComObject<FileDropTarget, IDropTarget>;
  explicit FileDropTarget(Report report) : report_(std::move(report)) {}
  ~FileDropTarget() = default;
  void deliver(WindowEvent event);

  Report report_;
  bool hovering_ = false;
};

// The file paths of a CF_HDROP data object (UTF-8), or nothing.
std::vector<std::string> droppedPaths(IDataObject* data);

}  // namespace qovin::win32
