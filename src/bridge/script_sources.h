#pragma once

#include <string_view>

// The page-side scripts exactly as written in src/bridge/scripts, placeholders
// unfilled. Defined in a source generated at build time; use them through
// bridge/page_scripts.h.
namespace qovin::script_sources {

extern const std::string_view kWebViewLayerScript;  // web_view_layer.js
extern const std::string_view kPostMessageScript;   // post_message.js
extern const std::string_view kMetadataScript;      // metadata.js
extern const std::string_view kBridgeScript;        // bridge.js
extern const std::string_view kWebkitPostScript;    // webkit_post.js

}  // namespace qovin::script_sources
