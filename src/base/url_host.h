#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/url.h"

namespace qovin {

// Special schemes' hosts are domains or IP addresses; every other scheme
// keeps its host opaque, only escaped and checked for forbidden characters.
enum class HostSyntax { Special, Opaque };

struct ParsedHost {
  Url::HostKind kind = Url::HostKind::Empty;
  std::string serialized;  // IPv4 dotted, IPv6 bracketed and compressed
};

// Parses the host part of a URL (still percent-encoded, as written) into its
// serialized form. Returns nothing when the host is invalid.
[[nodiscard]] std::optional<ParsedHost> parseHost(std::string_view input, HostSyntax syntax);

}  // namespace qovin
