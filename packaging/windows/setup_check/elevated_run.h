#pragma once

#include <string>

namespace qovin::setup {

struct ElevatedRun {
  bool started = false;
  // The program's exit status once it started; else the system's error
  // code (ERROR_CANCELLED, 1223, when the user declined the prompt).
  unsigned long status = 0;
};

// Runs `program` with `arguments` through the shell's "runas" verb (the
// system's elevation prompt) and waits for it.
ElevatedRun runElevated(const std::wstring& program, const std::wstring& arguments);

}  // namespace qovin::setup
