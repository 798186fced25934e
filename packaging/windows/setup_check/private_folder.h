#pragma once

#include <optional>
#include <string>

namespace qovin::setup {

// Creates `path` as a new folder that only the current user (and SYSTEM and
// the administrators) may write, or, for an elevated process, only SYSTEM
// and the administrators: nothing downloaded into it can be swapped by
// another user before it runs. Inherited permissions are cut off. A folder
// that already exists is refused, whoever made it. Nothing on success,
// otherwise why not (ASCII).
std::optional<std::string> createPrivateFolder(const std::wstring& path);

}  // namespace qovin::setup
