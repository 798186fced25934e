#pragma once

#include <string>

namespace qovin::setup {

// Runs `program` with `arguments` through the shell's "runas" verb (the
// system's elevation prompt), waits for it and answers its exit status;
// ERROR_CANCELLED (1223) when the user declined, or the system's error code
// when it could not start.
unsigned long runElevated(const std::wstring& program, const std::wstring& arguments);

}  // namespace qovin::setup
