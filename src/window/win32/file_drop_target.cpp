/*
 * Reads file paths from a drag and reports them as hovered, dropped or cancelled events through
 * report_. Moving between child windows makes OLE send a leave and then an enter, so DragLeave
 * holds the cancel back behind a timer while the pointer is still over the window. DragEnter with
 * the same paths then continues silently; different paths or the timer's end release the cancel.
 */
#include "window/win32/file_drop_target.h"

#include <shellapi.h>

#include "window/win32/wide_text.h"

namespace qovin::win32 {

std::vector<std::string> droppedPaths(IDataObject* data) {
  std::vector<std::string> paths;
  if (data == nullptr) return paths;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return paths;
  if (auto* drop = static_cast<HDROP>(GlobalLock(medium.hGlobal))) {
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      // The length excludes the terminator, which the call writes as well: a path of 8 characters
      // needs a buffer of 9 and is cut back to 8 afterwards.
      const UINT length = DragQueryFileW(drop, i, nullptr, 0);
      std::wstring path(length + 1, L'\0');
      DragQueryFileW(drop, i, path.data(), length + 1);
      path.resize(length);
      paths.push_back(toUtf8(path));
    }
    GlobalUnlock(medium.hGlobal);
  }
  // A successful GetData hands the medium to the caller, so it is released even when the lock
  // failed and no path was read.
  ReleaseStgMedium(&medium);
  return paths;
}

namespace {

// The effect shown and returned for files: a copy where the source allows
// it, else a link. Never a move, even when that is all the source allows:
// the host only reads the paths, but a source told "moved" may delete its
// originals.
DWORD fileEffectWithin(DWORD allowed) {
  for (const DWORD effect : {DROPEFFECT_COPY, DROPEFFECT_LINK}) {
    if ((allowed & effect) != 0) return effect;
  }
  return DROPEFFECT_NONE;
}

}  // namespace

webview2::ComPtr<FileDropTarget> FileDropTarget::create(Report report, HWND window) {
  return webview2::ComPtr<FileDropTarget>::adopt(new FileDropTarget(std::move(report), window));
}

void FileDropTarget::detach() {
  // OLE may still hold a reference and call in later; with the callback gone, deliver does
  // nothing.
  report_ = nullptr;
  if (crossing_ && window_ != nullptr) KillTimer(window_, kDropCrossingTimer);
  crossing_ = false;
}

bool FileDropTarget::pointerOverWindow() const {
  if (window_ == nullptr) return false;
  POINT cursor{};
  if (!GetCursorPos(&cursor)) return false;
  HWND under = WindowFromPoint(cursor);
  return under != nullptr && (under == window_ || IsChild(window_, under));
}

void FileDropTarget::crossingTimedOut() {
  if (window_ != nullptr) KillTimer(window_, kDropCrossingTimer);
  // KillTimer does not remove a tick already queued, so one may arrive after DragEnter has resumed
  // the drag; it must not cancel that drag.
  if (!crossing_) return;
  crossing_ = false;
  hovering_ = false;
  hoveredPaths_.clear();
  deliver(window_event::FileDropCancelled{});
}

void FileDropTarget::deliver(WindowEvent event) {
  if (!report_) return;
  try {
    report_(event);
  } catch (...) {
    // Nothing may unwind into OLE's drag loop.
  }
}

HRESULT FileDropTarget::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  auto paths = droppedPaths(data);
  const bool continues = crossing_ && paths == hoveredPaths_;
  if (crossing_) {
    if (window_ != nullptr) KillTimer(window_, kDropCrossingTimer);
    crossing_ = false;
    // The held-back leave was the end of another drag after all.
    if (!continues) deliver(window_event::FileDropCancelled{});
  }
  hovering_ = !paths.empty();
  if (effect != nullptr) *effect = hovering_ ? fileEffectWithin(*effect) : DROPEFFECT_NONE;
  if (hovering_ && !continues) {
    // A copy stays behind for the comparison in the next DragEnter, since the event takes the
    // vector itself.
    hoveredPaths_ = paths;
    deliver(window_event::FileDropHovered{std::move(paths)});
  }
  return S_OK;
}

HRESULT FileDropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
  if (effect != nullptr) *effect = hovering_ ? fileEffectWithin(*effect) : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT FileDropTarget::DragLeave() {
  if (!hovering_) return S_OK;
  // If the timer cannot be started, nothing would end the wait, so the cancel goes out at once.
  if (pointerOverWindow() && SetTimer(window_, kDropCrossingTimer, kCrossingGraceMs, nullptr) != 0) {
    crossing_ = true;
    return S_OK;
  }
  hovering_ = false;
  hoveredPaths_.clear();
  deliver(window_event::FileDropCancelled{});
  return S_OK;
}

HRESULT FileDropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  auto paths = droppedPaths(data);
  hovering_ = false;
  hoveredPaths_.clear();
  // Settled before the paths are moved into the event below.
  if (effect != nullptr) *effect = paths.empty() ? DROPEFFECT_NONE : fileEffectWithin(*effect);
  if (!paths.empty()) deliver(window_event::FileDropped{std::move(paths)});
  return S_OK;
}

}  // namespace qovin::win32
