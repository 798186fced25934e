#pragma once

#include <windows.h>
#include <shobjidl.h>

#include "base/result.h"

namespace qovin::win32 {

enum class TaskbarButton { Show, Hide };

// Adds or deletes the window's taskbar button through the system's taskbar
// list. Fails with "failed to create TaskBarList" or "AddTab failed"; COM must
// be initialised on the calling thread.
Status applyTaskbarButton(HWND window, TaskbarButton button);
// The same through a given taskbar list, which this initialises first.
Status applyTaskbarButton(ITaskbarList& taskbar, HWND window, TaskbarButton button);

}  // namespace qovin::win32
