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
  RelayedText relayed{takeGString(jsc_value_to_string(url.get())),
                      std::unique_ptr<gchar, GFree>(jsc_value_to_string(text.get())), {}};
  if (relayed.buffer != nullptr) relayed.text = relayed.buffer.get();
  return relayed;
}

}  // namespace qovin::gtk
