#pragma once

#include <chrono>

namespace qovin {

// How long a page that holds the window's close may leave a sign of life
// unanswered before the close goes ahead as if nothing held it: a page in an
// endless script must never keep the user from closing the window, while a
// page that is only busy for a moment keeps its right to hold the close.
inline constexpr std::chrono::seconds kHungPageCloseWait{5};

}  // namespace qovin
