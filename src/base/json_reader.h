#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace qovin::json {

// Arrays and objects may nest this deep; the reader refuses deeper texts
// before building them, since nothing downstream guards its own recursion.
inline constexpr std::size_t kMaxDepth = 128;

// A place in a JSON text. `offset` counts the bytes before it; `column` counts
// the bytes of its line before it, so it is the 1-based column of the last
// byte read, and 0 right after a line feed.
struct TextPosition {
  std::size_t offset = 0;
  std::size_t line = 1;
  std::size_t column = 0;

  bool operator==(const TextPosition&) const = default;
};

// "DESCRIPTION at line L column C": the form every position-bearing error of
// the bridge takes, whether the reader or a field decoder found the fault.
std::string describeAt(std::string_view description, const TextPosition& where);

struct ParseError {
  std::string description;
  TextPosition position;

  [[nodiscard]] std::string message() const { return describeAt(description, position); }
  bool operator==(const ParseError&) const = default;
};

// Where the value of one member of the top-level object ended.
struct MemberEnd {
  std::string name;
  TextPosition valueEnd;

  bool operator==(const MemberEnd&) const = default;
};

struct ParsedDocument {
  nlohmann::json value;
  // Just after the top-level value; for an object, just after its closing
  // brace, the place where a missing field is reported.
  TextPosition end;
  // The members of the top-level object in document order, repeats included;
  // empty when the top-level value is not an object.
  std::vector<MemberEnd> members;

  // The end of the member's value that `value` holds: its last occurrence.
  [[nodiscard]] std::optional<TextPosition> memberEnd(std::string_view name) const;
};

struct ReadOptions {
  // Members of the top-level object that must not repeat: a decoder reads
  // them, and silently taking the last of two would hide a forged message.
  // Any other repeated key keeps its last value, as JSON.parse does.
  std::vector<std::string_view> namedMembers;
};

class [[nodiscard]] ReadResult {
 public:
  ReadResult(ParsedDocument document) : state_(std::move(document)) {}  // NOLINT(google-explicit-constructor)
  ReadResult(ParseError error) : state_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  ParsedDocument& document() & { return std::get<0>(state_); }
  const ParsedDocument& document() const& { return std::get<0>(state_); }
  ParsedDocument&& document() && { return std::get<0>(std::move(state_)); }
  const ParseError& error() const { return std::get<1>(state_); }

 private:
  std::variant<ParsedDocument, ParseError> state_;
};

// Parses one JSON text (RFC 8259; no byte order mark, comments or trailing
// commas). Integer literals keep nlohmann's typing: non-negative ones that fit
// uint64 are unsigned ("-0" included), negative ones that fit int64 signed,
// all others floats; a float literal beyond the double range is an error.
// Strings must be valid UTF-8 and their escapes must name whole code points.
// Never throws.
ReadResult readJson(std::string_view text, const ReadOptions& options = {});

}  // namespace qovin::json
