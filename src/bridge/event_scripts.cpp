/*
 * Builds the JavaScript texts that keep a page's listener records and hand it events. Listening
 * and unlistening share one store, a window property under a random name that maps event names to
 * lists of records; delivery calls a page function under a second random name. The builders only
 * return text, so nothing changes until a caller has it evaluated in a page.
 */
#include "bridge/event_scripts.h"

#include "base/json_writer.h"
#include "base/random_id.h"

namespace qovin {
namespace {

// Property access by a quoted name; event names and labels pass the
// character rule, and quoting keeps that from being the only guard.
std::string member(const std::string& object, const std::string& name) {
  return object + "[" + json::quoteJsonString(name) + "]";
}

}  // namespace

Result<EventPageNames> EventPageNames::draw() {
  auto store = randomUuidV4();
  if (!store.ok()) return store.error();
  auto delivery = randomUuidV4();
  if (!delivery.ok()) return delivery.error();
  return EventPageNames{std::move(store).value(), std::move(delivery).value()};
}

std::string buildListenScript(const EventPageNames& names, const std::string& event,
                              const std::optional<std::string>& windowLabel, std::uint32_t listenerId,
                              std::uint64_t handler) {
  const std::string store = member("window", names.listenerStore);
  const std::string list = member("s", event);
  // Having no prototype, the store gives undefined for an event named "toString", not an inherited
  // function, so the list is still created. Handler 7 is read from window["_7"].
  return "(function(){if(" + store + "===undefined){Object.defineProperty(window," +
         json::quoteJsonString(names.listenerStore) +
         ",{value:Object.create(null),enumerable:false,writable:false})}var s=" + store + ";if(" + list +
         "===undefined){" + list + "=[]}" + list + ".push({id:" + std::to_string(listenerId) +
         ",windowLabel:" + (windowLabel ? json::quoteJsonString(*windowLabel) : std::string("null")) +
         ",handler:window[\"_" + std::to_string(handler) + "\"]})})()";
}

std::string buildUnlistenScript(const EventPageNames& names, const std::string& event, std::uint32_t listenerId) {
  const std::string list = member("s", event);
  // findIndex gives -1 for an unknown id; without the test, splice(-1,1) would remove the last
  // record.
  return "(function(){var s=" + member("window", names.listenerStore) + ";if(s&&" + list + "){var l=" + list +
         ";var i=l.findIndex(function(e){return e.id===" + std::to_string(listenerId) +
         "});if(i!==-1){l.splice(i,1)}}})()";
}

std::string buildDeliveryScript(const EventPageNames& names, const std::string& eventJson,
                                const std::string& labelJson, const std::string& payloadJson) {
  // The name stands unescaped between single quotes, which fits a UUID's hex digits and hyphens. A
  // page without the function ignores the event.
  return "(function () { const fn = window['" + names.deliveryFunction + "']; fn && fn({event: " + eventJson +
         ", windowLabel: " + labelJson + ", payload: " + payloadJson + "}) })()";
}

std::string buildMetadataRemovalScript(const std::string& destroyedLabel) {
  return "(function(){var m=window.__HOST_METADATA__;if(m){m.__windows=m.__windows.filter(function(w){return "
         "w.label!==" +
         json::quoteJsonString(destroyedLabel) + "})}})()";
}

}  // namespace qovin
