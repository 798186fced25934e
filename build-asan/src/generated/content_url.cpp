#include "app/content_url.h"

namespace qovin {

// Set at configure time from the QOVIN_CONTENT_URL cache variable.
std::string_view contentBaseUrl() noexcept { return "https://app.ai-qovin.com/"; }

}  // namespace qovin
