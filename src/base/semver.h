#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"

namespace qovin {

// One dot-separated pre-release identifier: a number ("1.0.0-rc.2" has the
// numeric 2) or text with at least one non-digit ("alpha", "0a", "--").
// The alternatives are ordered on purpose: std::variant compares the index
// first, so a number ranks below any text, and then the values, numbers
// numerically and text by ASCII byte order. That is exactly how Semantic
// Versioning ranks identifiers, so the variant's own comparison is used as is.
using PreReleaseId = std::variant<std::uint64_t, std::string>;

// A Semantic Versioning 2.0.0 version, "major.minor.patch[-pre][+build]".
// Values from parse() always satisfy the grammar; hand-built ones are printed
// as given.
struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<PreReleaseId> preRelease;
  std::vector<std::string> build;

  // Accepts exactly the grammar of semver.org 2.0.0: no leading "v", no
  // surrounding whitespace, no leading zeros in numbers, and every number must
  // fit in 64 bits. The error names the input and what is wrong with it.
  static Result<SemVer> parse(std::string_view text);

  std::string toString() const;

  // Precedence: build metadata takes no part, so two versions that differ only
  // in it are equivalent but not identical, hence a weak ordering.
  std::weak_ordering operator<=>(const SemVer& other) const;
  bool operator==(const SemVer& other) const;
};

}  // namespace qovin
