#pragma once

#include <string>

#include "bridge/command_call.h"

namespace qovin {

// The word that names the host side in the greeting.
inline constexpr const char* kGreetingHostWord = "C++";

// The program's own command table: `greet` and nothing else. Answers every
// call exactly once, on the calling (main) thread.
void handleOwnCommand(CommandCall call);

}  // namespace qovin
