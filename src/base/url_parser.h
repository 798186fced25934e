#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/url.h"

namespace qovin {

namespace url_internal {
inline bool isAsciiAlpha(int c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isAsciiDigit(int c) noexcept { return c >= '0' && c <= '9'; }
inline char toLower(int c) noexcept { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }
}  // namespace url_internal

[[nodiscard]] bool isSpecialScheme(std::string_view scheme) noexcept;
// The port a special scheme uses when the URL names none ("file" has none).
[[nodiscard]] std::optional<std::uint16_t> defaultPortOf(std::string_view scheme) noexcept;

// The URL parsing state machine. One parser parses one input, once: the
// record under construction and the cursor are members so that each state
// can be its own small function.
class UrlParser {
 public:
  UrlParser(std::string_view input, const Url* base);

  [[nodiscard]] std::optional<Url> run();

 private:
  enum class State {
    SchemeStart,
    Scheme,
    NoScheme,
    SpecialRelativeOrAuthority,
    PathOrAuthority,
    Relative,
    RelativeSlash,
    SpecialAuthoritySlashes,
    SpecialAuthorityIgnoreSlashes,
    Authority,
    Host,
    Port,
    File,
    FileSlash,
    FileHost,
    PathStart,
    Path,
    OpaquePath,
    Query,
    Fragment,
  };
  static constexpr int kEof = -1;

  // Each state handles the code unit `c` (kEof past the end) and returns
  // false when the input is not a URL.
  bool step(int c);
  bool schemeStart(int c);
  bool scheme(int c);
  bool noScheme(int c);
  bool relative(int c);
  bool relativeSlash(int c);
  bool authority(int c);
  bool host(int c);
  bool port(int c);
  bool file(int c);
  bool fileSlash(int c);
  bool fileHost(int c);
  bool pathStart(int c);
  bool path(int c);
  bool opaquePath(int c);
  bool query(int c);
  bool fragment(int c);

  [[nodiscard]] int at(std::ptrdiff_t index) const noexcept;
  // The code unit after the current one, kEof if none.
  [[nodiscard]] int peek() const noexcept { return at(pointer_ + 1); }
  // Cached because nearly every state asks it for every code unit.
  [[nodiscard]] bool special() const noexcept { return special_; }
  void setScheme(std::string scheme);
  [[nodiscard]] bool startsWithWindowsDriveLetter(std::ptrdiff_t index) const noexcept;
  // "/" always ends a path segment; "\" does too in special URLs.
  [[nodiscard]] bool isSlash(int c) const noexcept { return c == '/' || (c == '\\' && special()); }
  void copyAuthorityFromBase();
  void shortenPath();
  // "?" starts the query and "#" the fragment from several states; true
  // when `c` was one of them.
  bool enterQueryOrFragment(int c);

  std::string input_;
  const Url* base_;
  Url url_;
  State state_ = State::SchemeStart;
  std::ptrdiff_t pointer_ = 0;
  std::string buffer_;
  bool atSignSeen_ = false;
  bool insideBrackets_ = false;
  bool passwordTokenSeen_ = false;
  bool special_ = false;
};

}  // namespace qovin
