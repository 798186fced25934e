#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"
#include "window/win32/win32_window.h"

namespace qovin::win32 {

// Waits for `done` while dispatching the thread's messages, so the window
// and posted work keep being served while the engine works asynchronously.
// A quit message cancels the wait with an error (start-up then fails), as
// does the window being destroyed meanwhile, which is checked before `done`
// after every message: a wait nested in another's message can end the window
// and complete the step in one go. With a `limit`, the wait also ends with an
// error once that much time has passed. `what` prefixes the error.
Status waitPumping(const std::function<bool()>& done, const WindowState& window, const std::string& what,
                   std::optional<std::chrono::milliseconds> limit = std::nullopt);

}  // namespace qovin::win32
