#pragma once

#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "window/win32/win32_window.h"

namespace qovin::win32 {

// Waits for `done` while dispatching the thread's messages, so the window
// and posted work keep being served while the engine works asynchronously.
// A quit message cancels the wait with an error (start-up then fails), as
// does the window being destroyed meanwhile. `what` prefixes the error.
Status waitPumping(const std::function<bool()>& done, const WindowState& window, const std::string& what);

}  // namespace qovin::win32
