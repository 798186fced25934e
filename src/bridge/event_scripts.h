#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"

namespace qovin {

// The two page globals of the event channel, drawn once per program run and
// shared by every window, so a page cannot guess them in advance.
struct EventPageNames {
  std::string listenerStore;
  std::string deliveryFunction;

  // Two fresh random version-4 UUIDs from the system's random source.
  static Result<EventPageNames> draw();
};

// Appends a listener record to the page's store, creating the store (a
// hidden global without prototype) and the event's list as needed. The
// handler is the page's callback "_<handler>" as it is at that moment.
std::string buildListenScript(const EventPageNames& names, const std::string& event,
                              const std::optional<std::string>& windowLabel, std::uint32_t listenerId,
                              std::uint64_t handler);

// Removes the first record with `listenerId` from the event's list, if any.
std::string buildUnlistenScript(const EventPageNames& names, const std::string& event, std::uint32_t listenerId);

// Calls the page's delivery function with one event. The three texts are
// JSON: the event name and source label as strings, the payload as any value.
std::string buildDeliveryScript(const EventPageNames& names, const std::string& eventJson,
                                const std::string& labelJson, const std::string& payloadJson);

// Drops a destroyed window from the page's window metadata.
std::string buildMetadataRemovalScript(const std::string& destroyedLabel);

}  // namespace qovin
