#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_reader.h"

namespace qovin::json {

// A document as the quick reader leaves it: places are byte offsets, which
// the reader turns into lines and columns.
struct DocumentOffsets {
  nlohmann::json value;
  std::size_t end = 0;
  std::vector<std::pair<std::string, std::size_t>> memberEnds;
};

// The quick reader for texts without faults, which is what pages send. It
// finds the end of a string before copying it, so a long string costs one
// scan and one copy, where nlohmann's lexer appends it byte by byte. It
// builds exactly what the full reader (readJson's SAX path) builds for the
// same text; for any text it does not take as it stands (a fault, an integer
// beyond 64 bits, a float beyond the double range, nesting past kMaxDepth, a
// repeated named member) it returns nothing, and the full reader, which knows
// how to describe the fault, reads the text instead. Never throws except
// std::bad_alloc.
std::optional<DocumentOffsets> readWellFormedJson(std::string_view text, const ReadOptions& options);

// The full reader alone, for checking the quick one against it.
ReadResult readJsonInFull(std::string_view text, const ReadOptions& options = {});

}  // namespace qovin::json
