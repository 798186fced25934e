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
//
// One drag may pass through several of these registrations (the window and
// each engine window share this object), and OLE tells each window it left
// before telling the next one it was entered. A leave while the pointer is
// still over `window` is therefore held back: the next enter continues the
// same hover, and only when none comes within kCrossingGraceMs is the drag
// reported cancelled (the window's timer kDropCrossingTimer, which the window
// procedure hands to crossingTimedOut()).
class FileDropTarget final : public DropTargetObject<FileDropTarget> {
 public:
  using Report = std::function<void(WindowEvent&)>;
  // `window` may be null: every leave is then reported at once.
  static webview2::ComPtr<FileDropTarget> create(Report report, HWND window = nullptr);

  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keyState, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keyState, POINTL point, DWORD* effect) override;

  // The window went away: report nothing more.
  void detach();
  // No enter followed a leave that looked like a crossing.
  void crossingTimedOut();

 private:
  friend class webview2::ComObject<FileDropTarget, IDropTarget>;
  FileDropTarget(Report report, HWND window) : report_(std::move(report)), window_(window) {}
  ~FileDropTarget() = default;
  void deliver(WindowEvent event);
  [[nodiscard]] bool pointerOverWindow() const;

  Report report_;
  HWND window_;
  bool hovering_ = false;
  // A leave is held back (see above); the hovered paths it would end.
  bool crossing_ = false;
  std::vector<std::string> hoveredPaths_;
};

inline constexpr UINT_PTR kDropCrossingTimer = 0x51D0;
inline constexpr UINT kCrossingGraceMs = 250;

// The file paths of a CF_HDROP data object (UTF-8), or nothing.
std::vector<std::string> droppedPaths(IDataObject* data);

}  // namespace qovin::win32
