#include "window/win32/taskbar.h"

#include "window/win32/webview2/com_handler.h"

namespace qovin::win32 {

Status applyTaskbarButton(HWND window, TaskbarButton button) {
  webview2::ComPtr<ITaskbarList> taskbar;
  HRESULT hr = CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList,
                                reinterpret_cast<void**>(taskbar.put()));
  if (FAILED(hr) || !taskbar) return Error("failed to create TaskBarList");
  return applyTaskbarButton(*taskbar.get(), window, button);
}

Status applyTaskbarButton(ITaskbarList& taskbar, HWND window, TaskbarButton button) {
  if (FAILED(taskbar.HrInit())) return Error("failed to create TaskBarList");
  if (button == TaskbarButton::Show) {
    if (FAILED(taskbar.AddTab(window))) return Error("AddTab failed");
  } else {
    // Deleting a button the shell never showed is not an error worth failing
    // start-up for; the window simply has no button either way.
    (void)taskbar.DeleteTab(window);
  }
  return {};
}

}  // namespace qovin::win32
