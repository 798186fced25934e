#include "window/gtk/relayed_text.h"

#include "window/gtk/gobject_holder.h"

namespace qovin::gtk {

std::optional<RelayedText> readRelayedText(JSCValue* value) {
  if (!jsc_value_is_array(value)) return std::nullopt;
  auto url = GObjectHolder<JSCValue>::adopt(jsc_value_object_get_property_at_index(value, 0));
  auto text = GObjectHolder<JSCValue>::adopt(jsc_value_object_get_property_at_index(value, 1));
  if (!jsc_value_is_string(url.get()) || !jsc_value_is_string(text.get())) return std::nullopt;
  // The engine converts to UTF-8 here, and stops at the first code unit
  // without a UTF-8 form: the relay has replaced every lone surrogate by then.
  // The text comes with its length, so a U+0000 inside it neither ends it
  // nor costs a second pass over a large text.
  RelayedText relayed{takeGString(jsc_value_to_string(url.get())),
                      std::unique_ptr<GBytes, RelayedText::BytesUnref>(jsc_value_to_string_as_bytes(text.get())), {}};
  if (relayed.buffer != nullptr) {
    gsize size = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(relayed.buffer.get(), &size));
    if (data != nullptr) relayed.text = std::string_view(data, size);
  }
  return relayed;
}

}  // namespace qovin::gtk
