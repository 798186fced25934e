#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace qovin {

// A compiled regular expression with ICU semantics: case-sensitive, "." does
// not match a line feed and matches every other character (carriage return,
// U+2028 and the other line ends included), \w is the UTS #18 word class.
// Thread-safe.
class Regex {
 public:
  static Result<Regex> compile(std::string_view pattern);
  // A pattern built into the program, compiled on its first search rather
  // than at start-up: compiling the first pattern sets up ICU's regular
  // expression tables, about a megabyte of the library's pages that a run
  // which never searches has no use for. Only for patterns a test compiles
  // with compile(); should one still fail, it matches nothing.
  static Regex deferred(std::string_view pattern);

  // Unanchored search anywhere in `text`; a "^" in the pattern anchors at the
  // start of the whole text.
  [[nodiscard]] bool search(std::string_view text) const;
  [[nodiscard]] const std::string& source() const noexcept { return source_; }

 private:
  struct Compiled;
  Regex(std::string source, std::shared_ptr<const Compiled> compiled);

  std::string source_;
  std::shared_ptr<const Compiled> compiled_;
};

}  // namespace qovin
