#pragma once

#include <jsc/jsc.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "window/gtk/gobject_holder.h"

namespace qovin::gtk {

// One text as the relay script (kRelayScript) posts it to the host. The text
// stays in the buffer the engine converted it into: a page may post many
// megabytes, and the core only reads it.
struct RelayedText {
  struct BytesUnref {
    void operator()(GBytes* bytes) const noexcept { g_bytes_unref(bytes); }
  };
  std::string documentUrl;
  std::unique_ptr<GBytes, BytesUnref> buffer;
  std::string_view text;  // all of `buffer`, U+0000 included
};

// Reads a value posted to the text handler: [document URL, text], both
// strings. Anything else is not the relay's and gives nothing.
std::optional<RelayedText> readRelayedText(JSCValue* value);

}  // namespace qovin::gtk
