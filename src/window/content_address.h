#pragma once

#include <optional>
#include <string>

#include "config/app_config.h"
#include "base/result.h"
#include "base/url.h"
#include "window/window_table.h"

namespace qovin {

inline constexpr const char* kDataUrlRefusal = "data URLs are not supported without the `window-data-url` feature.";

// The address a window's web view loads first. `labelInUse` tells whether a
// window with the entry's label already exists.
Result<Url> resolveContentAddress(const WindowEntry& entry, const AppConfig& config, bool labelInUse);

// The origin the host serves its own scheme for: "null" for a data address,
// https://<scheme>.localhost for a non-web scheme, else the address's origin.
std::string windowOrigin(const Url& contentAddress, bool httpScheme);

// The web view's data folder: `identifier` as one path component directly
// inside the user's local application-data folder; nothing when that folder
// is unknown (the engine then picks its own). Paths are UTF-8 text.
Result<std::optional<std::string>> dataFolderFor(const std::optional<std::string>& localAppData,
                                                 const std::string& identifier);

// Creates the folder with all missing parents.
Status ensureFolderExists(const std::string& folder);

}  // namespace qovin
