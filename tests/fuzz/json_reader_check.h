#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json_reader.h"

namespace qovin::fuzz {

// The same value with the same kinds of numbers (a float's very bits), all
// the way down.
bool identical(const nlohmann::json& a, const nlohmann::json& b);

// What the quick reader got wrong for `text`, judged by the full reader: a
// value, an end or a member end that differs, or a text it took that the
// full reader refuses; and whether readJson's outcome is the full reader's.
// Nothing when all agree, including when the quick reader declined.
std::optional<std::string> quickReaderFault(std::string_view text, const json::ReadOptions& options = {});

}  // namespace qovin::fuzz
