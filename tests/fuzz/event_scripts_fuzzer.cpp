// Event names and window labels come from pages. Whatever the character rule
// accepts can only ever be the value of a string literal in the scripts that
// carry it, and an emitted payload only ever the delivered value.
//
// Input: "<event name>\n<window label>\n<payload JSON>" (later parts optional).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/json_writer.h"
#include "base/unicode.h"
#include "bridge/event_scripts.h"
#include "script_check.h"

using namespace qovin;

namespace {

const EventPageNames kNames{"6f1c3f0e-6e0a-4d43-9a55-0b1d8c0e2b7a", "c3a4d1f2-9b8e-4c7d-8e6f-5a4b3c2d1e0f"};
const std::string kEvent = "@event@";
const std::string kLabel = "@label@";

std::string part(const std::string& input, std::size_t index) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < index; ++i) {
    start = input.find('\n', start);
    if (start == std::string::npos) return {};
    ++start;
  }
  return input.substr(start, index == 2 ? std::string::npos : input.find('\n', start) - start);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string event = part(input, 0);
  const std::string label = part(input, 1);
  if (!isEventNameText(event)) return 0;
  const std::optional<std::string> windowLabel =
      isEventNameText(label) ? std::optional<std::string>(label) : std::nullopt;
  const std::optional<std::string> shapeLabel = windowLabel ? std::optional<std::string>(kLabel) : std::nullopt;
  const std::vector<std::pair<std::string, std::string>> substitutes{{kEvent, event}, {kLabel, label}};

  fuzz::expectSameShape(buildListenScript(kNames, event, windowLabel, 7, 8),
                        buildListenScript(kNames, kEvent, shapeLabel, 7, 8), substitutes, input);
  fuzz::expectSameShape(buildUnlistenScript(kNames, event, 7), buildUnlistenScript(kNames, kEvent, 7), substitutes,
                        input);
  if (windowLabel) {
    fuzz::expectSameShape(buildMetadataRemovalScript(label), buildMetadataRemovalScript(kLabel), substitutes, input);
  }

  auto payload = nlohmann::json::parse(part(input, 2), nullptr, false);
  if (payload.is_discarded()) payload = nullptr;
  // The delivered payload is exactly the emitted value, and the name and
  // the source label are only ever string values in that script.
  const std::string source = windowLabel.value_or("main");
  const std::string eventJson = json::quoteJsonString(event);
  const std::string sourceJson = json::quoteJsonString(source);
  const std::string withZero = buildDeliveryScript(kNames, eventJson, sourceJson, "0");
  fuzz::expectEmbeddedValue(buildDeliveryScript(kNames, eventJson, sourceJson, json::toJsonText(payload)), withZero,
                            payload, input);
  fuzz::expectSameShape(withZero,
                        buildDeliveryScript(kNames, json::quoteJsonString(kEvent), json::quoteJsonString(kLabel), "0"),
                        {{kEvent, event}, {kLabel, source}}, input);
  return 0;
}
