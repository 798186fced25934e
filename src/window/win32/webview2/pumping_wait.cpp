#include "window/win32/webview2/pumping_wait.h"

namespace qovin::win32 {

Status waitPumping(const std::function<bool()>& done, const WindowState& window, const std::string& what) {
  while (!done()) {
    if (window.hwnd == nullptr || window.destroying) return Error(what, {"the window was destroyed"});
    MSG message;
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0) return Error(what, {"cancelled by a quit message"});
    if (got == -1) return Error(what, {"the message queue failed"});
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return {};
}

}  // namespace qovin::win32
