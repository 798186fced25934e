#pragma once

#include <jsc/jsc.h>

#include <optional>
#include <string>

namespace qovin::gtk {

// One text as the relay script (kRelayScript) posts it to the host.
struct RelayedText {
  std::string documentUrl;
  std::string text;
};

// Reads a value posted to the text handler: [document URL, text], both
// strings. Anything else is not the relay's and gives nothing.
std::optional<RelayedText> readRelayedText(JSCValue* value);

}  // namespace qovin::gtk
