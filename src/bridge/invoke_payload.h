#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace qovin {

// A bridge message from the page.
struct InvokePayload {
  std::string cmd;
  std::optional<std::string> hostModule;  // present and not null: the built-in route
  std::uint64_t callback = 0;
  std::uint64_t error = 0;
  nlohmann::json args = nlohmann::json::object();
};

// Decodes a page text. On failure the error's message is the reader's
// description followed by " at line L column C" (both from 1); missing
// members are reported in the order cmd, callback, error.
Result<InvokePayload> decodeInvokePayload(std::string_view text);

inline constexpr std::string_view kPageLoadCommand = "__initialized";

// The page-load signal's argument: the document's address. Nothing when
// `url` is missing or not a string, in which case the signal is dropped.
std::optional<std::string> pageLoadUrl(const nlohmann::json& args);

}  // namespace qovin
