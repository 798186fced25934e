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
      const UINT length = DragQueryFileW(drop, i, nullptr, 0);
      std::wstring path(length + 1, L'\0');
      DragQueryFileW(drop, i, path.data(), length + 1);
      path.resize(length);
      paths.push_back(toUtf8(path));
    }
    GlobalUnlock(medium.hGlobal);
  }
  ReleaseStgMedium(&medium);
  return paths;
}

namespace {

// The effect shown and returned for files: a copy where the source allows it,
// else whatever else it allows (a link, a move), never one it does not.
DWORD fileEffectWithin(DWORD allowed) {
  for (const DWORD effect : {DROPEFFECT_COPY, DROPEFFECT_LINK, DROPEFFECT_MOVE}) {
    if ((allowed & effect) != 0) return effect;
  }
  return DROPEFFECT_NONE;
}

}  // namespace

webview2::ComPtr<FileDropTarget> FileDropTarget::create(Report report) {
  return webview2::ComPtr<FileDropTarget>::adopt(new FileDropTarget(std::move(report)));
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
  hovering_ = !paths.empty();
  if (effect != nullptr) *effect = hovering_ ? fileEffectWithin(*effect) : DROPEFFECT_NONE;
  if (hovering_) deliver(window_event::FileDropHovered{std::move(paths)});
  return S_OK;
}

HRESULT FileDropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
  if (effect != nullptr) *effect = hovering_ ? fileEffectWithin(*effect) : DROPEFFECT_NONE;
  return S_OK;
}

HRESULT FileDropTarget::DragLeave() {
  if (hovering_) deliver(window_event::FileDropCancelled{});
  hovering_ = false;
  return S_OK;
}

HRESULT FileDropTarget::Drop(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  auto paths = droppedPaths(data);
  hovering_ = false;
  if (effect != nullptr) *effect = paths.empty() ? DROPEFFECT_NONE : fileEffectWithin(*effect);
  if (!paths.empty()) deliver(window_event::FileDropped{std::move(paths)});
  return S_OK;
}

}  // namespace qovin::win32
