/*
 * Holds readJson and the quick reader against the full reader for one text and puts the first
 * difference into words. The checks go from coarse to fine, from acceptance through error text and
 * value to the quick reader's ends, and later ones rely on earlier ones having passed. identical
 * compares the values, more strictly than the library's ==, for which 1 and 1.0 are equal.
 */
#include "json_reader_check.h"

#include <bit>
#include <cstdint>

#include "base/json_well_formed.h"

namespace qovin::fuzz {

bool identical(const nlohmann::json& a, const nlohmann::json& b) {
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!identical(a[i], b[i])) return false;
    }
    return true;
  }
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    // Keys are unique, so equal sizes and each key of a found in b mean the same set of keys.
    for (const auto& [key, item] : a.items()) {
      if (!b.contains(key) || !identical(item, b[key])) return false;
    }
    return true;
  }
  if (a.is_number_float()) {
    // By bits, 0.0 and -0.0 differ, while a NaN equals a NaN with the same bits; == would say the
    // opposite in both cases.
    return std::bit_cast<std::uint64_t>(a.get<double>()) == std::bit_cast<std::uint64_t>(b.get<double>());
  }
  return a == b;
}

std::optional<std::string> quickReaderFault(std::string_view text, const json::ReadOptions& options) {
  const json::ReadResult full = json::readJsonInFull(text, options);
  const json::ReadResult read = json::readJson(text, options);
  if (read.ok() != full.ok()) return std::string("readJson and the full reader disagree on accepting the text");
  if (!full.ok() && read.error() != full.error()) {
    return "readJson says \"" + read.error().message() + "\", the full reader \"" + full.error().message() + "\"";
  }
  if (full.ok() && !identical(read.document().value, full.document().value)) {
    return "readJson's value differs: " + read.document().value.dump() + " against " + full.document().value.dump();
  }

  const auto quick = json::readWellFormedJson(text, options);
  if (!quick) return std::nullopt;
  if (!full.ok()) return "the quick reader took a text the full reader refuses: " + full.error().message();
  // The full reader has accepted the text by now, so it has a document to compare with.
  const json::ParsedDocument& expected = full.document();
  if (!identical(quick->value, expected.value)) {
    return "the quick reader's value differs: " + quick->value.dump() + " against " + expected.value.dump();
  }
  if (quick->end != expected.end.offset) {
    return "the quick reader ends at " + std::to_string(quick->end) + ", the full reader at " +
           std::to_string(expected.end.offset);
  }
  if (quick->memberEnds.size() != expected.members.size()) return std::string("the member ends differ in number");
  // The counts are equal, so one index serves both lists; members must also come in the same
  // order.
  for (std::size_t i = 0; i < expected.members.size(); ++i) {
    const auto& [name, end] = quick->memberEnds[i];
    if (name != expected.members[i].name || end != expected.members[i].valueEnd.offset) {
      return "member " + std::to_string(i) + " differs: " + name + " ending at " + std::to_string(end) + " against " +
             expected.members[i].name + " ending at " + std::to_string(expected.members[i].valueEnd.offset);
    }
  }
  return std::nullopt;
}

}  // namespace qovin::fuzz
