/*
 * Reads typed members out of parsed JSON and words the errors for those that do not fit. The
 * member readers look a name up through member(), test the JSON type before taking the value, and
 * return either the value or an Error built by missingField, invalidType or invalidValue. The last
 * two describe the offending value through describeKind, so the same value reads the same in both.
 */
#include "base/json_decode.h"

#include <array>
#include <charconv>
#include <limits>

#include "base/json_writer.h"

namespace qovin::json {
namespace {

using Json = nlohmann::json;

template <typename Number>
std::string decimal(Number value) {
  // 32 characters hold the longest results: 20 for a 64-bit integer and 24 for a double in its
  // shortest round-trip form. That form drops a zero fraction, so 1.0 becomes `1`.
  std::array<char, 32> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return ec == std::errc() ? std::string(buffer.data(), end) : std::string();
}

std::string graveQuoted(std::string_view name) {
  std::string text = "`";
  text += name;
  text += '`';
  return text;
}

// The member `name` of `object`, or nothing. A non-object has no members.
const Json* member(const Json& object, std::string_view name) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(name);
  // The pointer refers into `object`, so it is good only while that object lives and keeps the
  // member.
  return found == object.end() ? nullptr : &*found;
}

// An integer member as u64, or the error for u64.
Result<std::uint64_t> unsignedMember(const Json& object, std::string_view name, std::string_view expected) {
  const Json* value = member(object, name);
  if (value == nullptr) return Error(missingField(name));
  // This test comes first because is_number_integer is also true for unsigned values: one above
  // the signed 64-bit range would turn negative in the branch below.
  if (value->is_number_unsigned()) return value->get<std::uint64_t>();
  if (value->is_number_integer()) {
    const auto signedValue = value->get<std::int64_t>();
    // The type is right but the range is not, hence an invalid value: -1 gives "invalid value:
    // integer `-1`, expected u64".
    if (signedValue < 0) return Error(invalidValue(*value, expected));
    return static_cast<std::uint64_t>(signedValue);
  }
  // Floating-point numbers end here too, even whole ones: 3.0 is refused, not converted.
  return Error(invalidType(*value, expected));
}

}  // namespace

std::string describeKind(const nlohmann::json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
      return "integer " + graveQuoted(decimal(value.get<std::int64_t>()));
    case Json::value_t::number_unsigned:
      return "integer " + graveQuoted(decimal(value.get<std::uint64_t>()));
    case Json::value_t::number_float:
      return "floating point " + graveQuoted(decimal(value.get<double>()));
    case Json::value_t::string:
      return "string " + quoteJsonString(value.get_ref<const std::string&>());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::binary:
      return "byte array";
    // A discarded value, which nlohmann's parser returns for bad input when exceptions are off,
    // falls through to the text after the switch.
    case Json::value_t::discarded:
      break;
  }
  return "unit value";
}

// For a value of the wrong JSON kind; invalidValue is for one of the right kind that is out of
// range.
std::string invalidType(const nlohmann::json& value, std::string_view expected) {
  std::string text = "invalid type: " + describeKind(value) + ", expected ";
  text += expected;
  return text;
}

std::string invalidValue(const nlohmann::json& value, std::string_view expected) {
  std::string text = "invalid value: " + describeKind(value) + ", expected ";
  text += expected;
  return text;
}

std::string missingField(std::string_view name) { return "missing field " + graveQuoted(name); }

std::string duplicateField(std::string_view name) { return "duplicate field " + graveQuoted(name); }

std::string unknownVariant(std::string_view name, std::span<const std::string_view> allowed) {
  std::string text = "unknown variant " + graveQuoted(name) + ", ";
  // The wording follows the number of choices: two are joined by "or", while three or more become
  // a list such as "expected one of `a`, `b`, `c`".
  switch (allowed.size()) {
    case 0:
      return text + "there are no variants";
    case 1:
      return text + "expected " + graveQuoted(allowed[0]);
    case 2:
      return text + "expected " + graveQuoted(allowed[0]) + " or " + graveQuoted(allowed[1]);
    default:
      break;
  }
  text += "expected one of ";
  for (std::size_t i = 0; i < allowed.size(); ++i) {
    if (i > 0) text += ", ";
    text += graveQuoted(allowed[i]);
  }
  return text;
}

// The inverse of unknownVariant: takes the name from between the first two backquotes. With the
// name `x` they stand at 16 and 18, so one character is taken from 17. Text with another
// beginning, or without both quotes, gives nothing.
std::optional<std::string> unknownVariantName(std::string_view text) {
  if (!text.starts_with("unknown variant")) return std::nullopt;
  const auto open = text.find('`');
  if (open == std::string_view::npos) return std::nullopt;
  const auto close = text.find('`', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  return std::string(text.substr(open + 1, close - open - 1));
}

Result<std::string> requiredString(const nlohmann::json& object, std::string_view name) {
  const Json* value = member(object, name);
  if (value == nullptr) return Error(missingField(name));
  if (!value->is_string()) return Error(invalidType(*value, "a string"));
  return value->get<std::string>();
}

Result<std::optional<std::string>> optionalString(const nlohmann::json& object, std::string_view name) {
  const Json* value = member(object, name);
  // An absent member and an explicit null both count as not given; any other non-string is still
  // an error.
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return Error(invalidType(*value, "a string"));
  return std::optional<std::string>(value->get<std::string>());
}

Result<std::uint64_t> requiredU64(const nlohmann::json& object, std::string_view name) {
  return unsignedMember(object, name, "u64");
}

Result<std::uint32_t> requiredU32(const nlohmann::json& object, std::string_view name) {
  // Read at 64 bits first, so that 4294967296 is reported with its full value instead of being cut
  // to 0.
  auto wide = unsignedMember(object, name, "u32");
  if (!wide) return std::move(wide).error();
  // This second lookup cannot come back null, since unsignedMember succeeds only for a member that
  // is present.
  if (*wide > std::numeric_limits<std::uint32_t>::max()) return Error(invalidValue(*member(object, name), "u32"));
  return static_cast<std::uint32_t>(*wide);
}

Result<const nlohmann::json*> requiredObject(const nlohmann::json& object, std::string_view name,
                                             std::string_view structName) {
  const Json* value = member(object, name);
  if (value == nullptr) return Error(missingField(name));
  if (!value->is_object()) return Error(invalidType(*value, "struct " + std::string(structName)));
  // Borrowed from `object`, not copied; the caller must keep that object alive while using it.
  return value;
}

Status expectStruct(const nlohmann::json& value, std::string_view structName) {
  if (value.is_object()) return {};
  return Error(invalidType(value, "struct " + std::string(structName)));
}

}  // namespace qovin::json
