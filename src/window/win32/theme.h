#pragma once

#include <windows.h>

#include "config/app_config.h"

namespace qovin::win32 {

// Dark when the system's setting for applications is dark and high contrast
// is off; light otherwise.
Theme systemTheme();

// Dark: the dark explorer theme and a dark frame. Light: both cleared.
// Failures are ignored; the window stays usable either way.
void applyTheme(HWND window, Theme theme);

// Whether a message says the system's theme setting may have changed.
bool isThemeSettingChange(UINT message, LPARAM lParam);

}  // namespace qovin::win32
