/*
 * Decodes the page's requests to subscribe to, unsubscribe from and emit events. Names, labels and
 * ids are checked while decoding, so a malformed request fails before any task is queued. Valid
 * ones become closures over the shared event channel that own copies of their arguments, and an
 * error from the channel is passed on as the operation's error.
 */
#include "base/json_decode.h"
#include "base/unicode.h"
#include "bridge/builtin_operation.h"
#include "bridge/event_channel.h"

namespace qovin {
namespace {

constexpr const char* kBadEventName =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";
constexpr const char* kBadWindowLabel =
    "Window label must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

// The rule keeps every name and label that reaches a page script free of
// quotes, backslashes and line breaks.
Result<std::string> decodeEventName(const nlohmann::json& message) {
  auto event = json::requiredString(message, "event");
  if (!event.ok()) return event;
  if (!isEventNameText(event.value())) return Error(kBadEventName);
  return event;
}

// A missing label is not an error: it comes back as an empty optional, and only a present label is
// checked against the character rule.
Result<std::optional<std::string>> decodeWindowLabel(const nlohmann::json& message) {
  auto label = json::optionalString(message, "windowLabel");
  if (!label.ok()) return label;
  if (label.value() && !isEventNameText(*label.value())) return Error(kBadWindowLabel);
  return label;
}

nlohmann::ordered_json nullAnswer() { return nlohmann::ordered_json(nullptr); }

}  // namespace

Result<DecodedOperation> decodeEventOperation(const nlohmann::json& message, const BuiltInServices& services,
                                              const std::string& callerLabel) {
  auto name = decodeOperationName(message, "EventCmd", {"listen", "unlisten", "emit"});
  if (!name.ok()) return name.error();
  // All three operations need the event name, so it is checked before they branch, and a bad name
  // is reported ahead of a bad label, handler or id.
  auto event = decodeEventName(message);
  if (!event.ok()) return event.error();
  // Copying the shared pointer into each closure keeps the channel alive until the task has run.
  auto events = services.events;
  // Decoded on the main thread as the call arrives: the caller's document.
  const DocumentNumber document = events->currentDocument(callerLabel);

  if (name.value() == "listen") {
    auto label = decodeWindowLabel(message);
    if (!label.ok()) return label.error();
    auto handler = json::requiredU64(message, "handler");
    if (!handler.ok()) return handler.error();
    // The document number is captured by value, so the listener is registered for the document
    // that made the call, even if the number for this label changes before the task runs.
    return DecodedOperation(Operation{[events, callerLabel, document, event = event.value(), label = label.value(),
                                       handler = handler.value()]() -> OperationResult {
      auto id = events->listen(callerLabel, document, event, label, handler);
      if (!id.ok()) return id.error();
      return nlohmann::ordered_json(id.value());
    }});
  }
  if (name.value() == "unlisten") {
    // The id is the one that "listen" answered with; the caller, document and event name are
    // passed along with it.
    auto id = json::requiredU32(message, "eventId");
    if (!id.ok()) return id.error();
    return DecodedOperation(
        Operation{[events, callerLabel, document, event = event.value(), id = id.value()]() -> OperationResult {
          Status removed = events->unlisten(callerLabel, document, event, id);
          if (!removed.ok()) return removed.error();
          return nullAnswer();
        }});
  }
  // Only "emit" reaches this point. It does not pass on the document number.
  auto label = decodeWindowLabel(message);
  if (!label.ok()) return label.error();
  const auto payload = message.find("payload");
  // A missing payload is sent as JSON null. A present one is copied, because `message` does not
  // outlive decoding.
  nlohmann::json value = payload == message.end() ? nlohmann::json(nullptr) : *payload;
  return DecodedOperation(Operation{[events, callerLabel, event = event.value(), label = label.value(),
                                     value = std::move(value)]() -> OperationResult {
    Status emitted = events->emit(callerLabel, event, label, value);
    if (!emitted.ok()) return emitted.error();
    return nullAnswer();
  }});
}

}  // namespace qovin
