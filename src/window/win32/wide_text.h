#pragma once

// Text at the Windows API's edge: UTF-8 to and from UTF-16 (from the base),
// and the system's error texts.

#include <string>

#include "base/win32/utf16_text.h"

namespace qovin::win32 {

using utf16::toUtf8;
using utf16::toWide;

// The system's text for an error code, without the trailing line break.
std::string systemErrorText(unsigned long code);

}  // namespace qovin::win32
