#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace qovin::json {

// The wording of every typed-field error the bridge reports, kept in one
// place so that pages see the same sentences whichever decoder failed.

// "null", "boolean `true`", "integer `5`", "floating point `1.5`",
// "string \"abc\"" (as a JSON string literal), "sequence" or "map".
std::string describeKind(const nlohmann::json& value);

// "invalid type: <kind>, expected <expected>": the value has the wrong kind.
std::string invalidType(const nlohmann::json& value, std::string_view expected);
// "invalid value: <kind>, expected <expected>": right kind, unusable value.
std::string invalidValue(const nlohmann::json& value, std::string_view expected);
// "missing field `name`"
std::string missingField(std::string_view name);
// "duplicate field `name`"
std::string duplicateField(std::string_view name);
// "unknown variant `name`, expected one of `a`, `b`, `c`" (or "`a` or `b`",
// "`a`", "there are no variants" for fewer allowed names).
std::string unknownVariant(std::string_view name, std::span<const std::string_view> allowed);
// The name quoted by an unknown-variant text: what lies between its first
// two grave accents. Nothing when `text` is not such a text.
std::optional<std::string> unknownVariantName(std::string_view text);

// Field getters for decoding an object member by member. A missing member
// fails with missingField(name); a member of the wrong kind with invalidType.

// expected "a string"
Result<std::string> requiredString(const nlohmann::json& object, std::string_view name);
// Absent or null gives nothing; expected "a string".
Result<std::optional<std::string>> optionalString(const nlohmann::json& object, std::string_view name);
// expected "u64": floats are the wrong type, negative integers a wrong value.
Result<std::uint64_t> requiredU64(const nlohmann::json& object, std::string_view name);
// expected "u32": as u64, and integers above 4294967295 are a wrong value.
Result<std::uint32_t> requiredU32(const nlohmann::json& object, std::string_view name);
// expected "struct <structName>". The pointer refers into `object`.
Result<const nlohmann::json*> requiredObject(const nlohmann::json& object, std::string_view name,
                                             std::string_view structName);
// The check for a whole value that must be an object: expected "struct <structName>".
Status expectStruct(const nlohmann::json& value, std::string_view structName);

}  // namespace qovin::json
