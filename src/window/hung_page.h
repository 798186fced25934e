#pragma once

#include <chrono>

namespace qovin {

// A page that holds its window's close request keeps the window open only
// while it is alive: the host asks the page for a sign of life (a trivial
// script) when it holds a close, and a page that has not answered within
// this wait, or that the engine reports as not answering, is hung (an endless
// script) and the window closes as if nothing held it. A page that is only
// slow answers well inside it.
inline constexpr std::chrono::seconds kHungPageCloseWait{5};

}  // namespace qovin
