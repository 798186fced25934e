/*
 * Runs a nested message loop on the calling thread: each pass tests the window, then `done`, and
 * then takes and dispatches at most one message.
 */
#include "window/win32/webview2/pumping_wait.h"

namespace qovin::win32 {

Status waitPumping(const std::function<bool()>& done, const WindowState& window, const std::string& what,
                   std::optional<std::chrono::milliseconds> limit) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point deadline = limit ? Clock::now() + *limit : Clock::time_point::max();
  for (;;) {
    if (window.hwnd == nullptr || window.destroying) return Error(what, {"the window was destroyed"});
    if (done()) return {};
    MSG message;
    if (limit) {
      if (!PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        // The clock is read only once the queue is empty; what is left is cut to whole
        // milliseconds, so 0.6 ms counts as expired.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) return Error(what, {"no answer in time"});
        (void)MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_ALLINPUT,
                                          MWMO_INPUTAVAILABLE);
        continue;
      }
      if (message.message == WM_QUIT) return Error(what, {"cancelled by a quit message"});
    } else {
      // This blocks until a message arrives, so without a limit `done` is tested again only after
      // one has been dispatched.
      const BOOL got = GetMessageW(&message, nullptr, 0, 0);
      if (got == 0) return Error(what, {"cancelled by a quit message"});
      if (got == -1) return Error(what, {"the message queue failed"});
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace qovin::win32
