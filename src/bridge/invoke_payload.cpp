/*
 * Turns the JSON text of a page's message into an InvokePayload, or into an error describing the
 * fault and its place. Named members are type-checked in document order, then missing ones are
 * looked for, and only then are values moved out. What is left of the object becomes the
 * arguments.
 */
#include "bridge/invoke_payload.h"

#include <array>

#include "base/json_decode.h"
#include "base/json_reader.h"

namespace qovin {
namespace {

constexpr std::string_view kCmd = "cmd";
constexpr std::string_view kHostModule = "__hostModule";
constexpr std::string_view kCallback = "callback";
constexpr std::string_view kError = "error";

// Checks one named member; returns the fault's description, if any.
std::optional<std::string> checkMember(std::string_view name, const nlohmann::json& value) {
  if (name == kCmd) {
    if (!value.is_string()) return json::invalidType(value, "a string");
  } else if (name == kHostModule) {
    if (!value.is_string() && !value.is_null()) return json::invalidType(value, "a string");
  } else if (name == kCallback || name == kError) {
    // A signed integer such as -1 has the right type but lies out of range, so its fault is an
    // invalid value; 1.5 or "1" is an invalid type.
    if (value.is_number_integer() && !value.is_number_unsigned()) return json::invalidValue(value, "u64");
    if (!value.is_number_unsigned()) return json::invalidType(value, "u64");
  }
  return std::nullopt;
}

}  // namespace

Result<InvokePayload> decodeInvokePayload(std::string_view text) {
  json::ReadOptions options;
  options.namedMembers = {kCmd, kHostModule, kCallback, kError};
  json::ReadResult read = json::readJson(text, options);
  if (!read.ok()) return Error(read.error().message());
  json::ParsedDocument document = std::move(read).document();
  nlohmann::json& object = document.value;
  if (!object.is_object()) {
    return Error(json::describeAt(json::invalidType(object, "struct InvokePayload"), document.end));
  }

  // Faults are reported in document order, where the reader met them.
  for (const auto& member : document.members) {
    const auto found = object.find(member.name);
    if (found == object.end()) continue;
    if (auto fault = checkMember(member.name, *found)) return Error(json::describeAt(*fault, member.valueEnd));
  }
  // __hostModule may be absent. For {} the fault names cmd, the first in this list.
  for (std::string_view required : {kCmd, kCallback, kError}) {
    if (!object.contains(required)) {
      return Error(json::describeAt(json::missingField(required), document.end));
    }
  }

  InvokePayload payload;
  // The checks above must come first: get_ref throws on another type, and operator[] would add a
  // missing member as null.
  payload.cmd = std::move(object[std::string(kCmd)].get_ref<std::string&>());
  payload.callback = object[std::string(kCallback)].get<std::uint64_t>();
  payload.error = object[std::string(kError)].get<std::uint64_t>();
  if (auto module = object.find(kHostModule); module != object.end() && module->is_string()) {
    payload.hostModule = std::move(module->get_ref<std::string&>());
  }
  // With cmd, callback, error and url in the message, only url stays in args.
  for (std::string_view named : {kCmd, kHostModule, kCallback, kError}) object.erase(std::string(named));
  payload.args = std::move(object);
  return payload;
}

std::optional<std::string> pageLoadUrl(const nlohmann::json& args) {
  // On a value that is not an object, find returns end(), so the answer is empty.
  const auto url = args.find("url");
  if (url == args.end() || !url->is_string()) return std::nullopt;
  return url->get<std::string>();
}

}  // namespace qovin
