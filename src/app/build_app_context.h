#pragma once

#include <string_view>

#include "base/result.h"
#include "config/app_context.h"

namespace qovin {

// Builds the immutable start-up context from the compiled-in constants. Fails
// only if a constant is malformed; start-up treats that as fatal. It lives
// with the start-up sequence because it is where the program's build-time
// inputs meet: the content URL's own translation unit and the icon pixels
// decoded from icons/favicon.ico.
Result<AppContext> buildAppContext();

// The same, with another content base URL (tests and the test-only host).
Result<AppContext> buildAppContext(std::string_view contentUrl);

}  // namespace qovin
