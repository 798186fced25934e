/*
 * Parses a URL with a state machine that reads the cleaned input one byte at a time. run() hands
 * the byte at pointer_ to step(), which calls the handler of the current state, and then moves
 * pointer_ on by one. Handlers fill url_, collect unfinished text in buffer_ and choose the next
 * state; one that wants its byte read again by that state first moves pointer_ back. A false
 * result ends the parse without a URL. The end of input is passed on as kEof, so each state can
 * finish what it has collected.
 */
#include "base/url_parser.h"

#include "base/percent_encoding.h"
#include "base/unicode.h"
#include "base/url_host.h"

// The parser's entry, the scheme and the authority (user info, host, port).
// The file, path, query and fragment states are in url_parser_path.cpp.

namespace qovin {
namespace {

using url_internal::isAsciiAlpha;
using url_internal::isAsciiDigit;
using url_internal::toLower;

// Drops the C0 controls and spaces around the input and every tab and line
// break inside it, after replacing invalid UTF-8 the way a decoder would.
std::string preprocess(std::string_view raw) {
  // The view below points into this string, so it has to be a named local and not a temporary.
  const std::string valid = toValidUtf8(raw);
  std::string_view view = valid;
  while (!view.empty() && static_cast<unsigned char>(view.front()) <= 0x20) view.remove_prefix(1);
  while (!view.empty() && static_cast<unsigned char>(view.back()) <= 0x20) view.remove_suffix(1);
  std::string out;
  out.reserve(view.size());
  for (const char c : view) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

}  // namespace

// Copies the cleaned input but keeps only a pointer to base, which must stay alive until run()
// returns.
UrlParser::UrlParser(std::string_view input, const Url* base) : input_(preprocess(input)), base_(base) {}

// The index is signed because pointer_ can stand at -1 before a restart.
int UrlParser::at(std::ptrdiff_t index) const noexcept {
  if (index < 0 || static_cast<std::size_t>(index) >= input_.size()) return kEof;
  return static_cast<unsigned char>(input_[static_cast<std::size_t>(index)]);
}

// special_ is derived from the scheme, so the two are set together here; writing scheme_ directly
// would leave it stale.
void UrlParser::setScheme(std::string scheme) {
  url_.scheme_ = std::move(scheme);
  special_ = isSpecialScheme(url_.scheme_);
}

// Usable once per parser, since the result is moved out and the state is not reset.
std::optional<Url> UrlParser::run() {
  for (;;) {
    if (!step(at(pointer_))) return std::nullopt;
    // Tested after the step, so a handler that moves back at the end gets another round. Empty
    // input shows it: SchemeStart sees kEof and sets pointer_ to -1, the loop goes on, and
    // NoScheme sees kEof in its turn.
    if (pointer_ >= static_cast<std::ptrdiff_t>(input_.size())) break;
    ++pointer_;
  }
  return std::move(url_);
}

bool UrlParser::step(int c) {
  switch (state_) {
    case State::SchemeStart:
      return schemeStart(c);
    case State::Scheme:
      return scheme(c);
    case State::NoScheme:
      return noScheme(c);
    case State::SpecialRelativeOrAuthority:
      if (c == '/' && peek() == '/') {
        state_ = State::SpecialAuthorityIgnoreSlashes;
        ++pointer_;
      } else {
        state_ = State::Relative;
        --pointer_;
      }
      return true;
    case State::PathOrAuthority:
      if (c == '/') {
        state_ = State::Authority;
      } else {
        state_ = State::Path;
        --pointer_;
      }
      return true;
    case State::Relative:
      return relative(c);
    case State::RelativeSlash:
      return relativeSlash(c);
    case State::SpecialAuthoritySlashes:
      state_ = State::SpecialAuthorityIgnoreSlashes;
      if (c == '/' && peek() == '/') {
        ++pointer_;
      } else {
        --pointer_;
      }
      return true;
    case State::SpecialAuthorityIgnoreSlashes:
      if (c != '/' && c != '\\') {
        state_ = State::Authority;
        --pointer_;
      }
      return true;
    case State::Authority:
      return authority(c);
    case State::Host:
      return host(c);
    case State::Port:
      return port(c);
    case State::File:
      return file(c);
    case State::FileSlash:
      return fileSlash(c);
    case State::FileHost:
      return fileHost(c);
    case State::PathStart:
      return pathStart(c);
    case State::Path:
      return path(c);
    case State::OpaquePath:
      return opaquePath(c);
    case State::Query:
      return query(c);
    case State::Fragment:
      return fragment(c);
  }
  return false;
}

bool UrlParser::schemeStart(int c) {
  if (isAsciiAlpha(c)) {
    buffer_ += toLower(c);
    state_ = State::Scheme;
  } else {
    state_ = State::NoScheme;
    --pointer_;
  }
  return true;
}

bool UrlParser::scheme(int c) {
  if (isAsciiAlpha(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.') {
    buffer_ += toLower(c);
    return true;
  }
  if (c != ':') {
    // Not a scheme after all: read the input again as a relative reference.
    buffer_.clear();
    state_ = State::NoScheme;
    // run() adds one next, so reading resumes at index 0, even if the end had been reached.
    pointer_ = -1;
    return true;
  }
  setScheme(std::move(buffer_));
  buffer_.clear();
  // "file" is itself a special scheme, so it must be tested before the special() branches.
  if (url_.scheme_ == "file") {
    state_ = State::File;
  } else if (special() && base_ != nullptr && base_->scheme_ == url_.scheme_) {
    state_ = State::SpecialRelativeOrAuthority;
  } else if (special()) {
    state_ = State::SpecialAuthoritySlashes;
  } else if (peek() == '/') {
    state_ = State::PathOrAuthority;
    ++pointer_;
  } else {
    url_.opaquePath_ = true;
    url_.path_.assign(1, std::string());
    state_ = State::OpaquePath;
  }
  return true;
}

bool UrlParser::noScheme(int c) {
  // A base with an opaque path, such as "mailto:a", can only be given a new fragment; any other
  // reference to it fails.
  if (base_ == nullptr || (base_->opaquePath_ && c != '#')) return false;
  if (base_->opaquePath_) {
    setScheme(base_->scheme_);
    url_.opaquePath_ = true;
    url_.path_ = base_->path_;
    url_.query_ = base_->query_;
    // Creates an empty fragment, so a lone "#" still shows in href().
    url_.fragment_.emplace();
    state_ = State::Fragment;
  } else {
    state_ = base_->scheme_ == "file" ? State::File : State::Relative;
    --pointer_;
  }
  return true;
}

// Reads base_ without a null check; the relative states calling it are entered only when there is
// a base.
void UrlParser::copyAuthorityFromBase() {
  url_.username_ = base_->username_;
  url_.password_ = base_->password_;
  url_.hostKind_ = base_->hostKind_;
  url_.host_ = base_->host_;
  url_.port_ = base_->port_;
}

bool UrlParser::relative(int c) {
  setScheme(base_->scheme_);
  if (isSlash(c)) {
    state_ = State::RelativeSlash;
    return true;
  }
  copyAuthorityFromBase();
  url_.path_ = base_->path_;
  url_.query_ = base_->query_;
  if (!enterQueryOrFragment(c) && c != kEof) {
    // The reference has a path of its own, so the base's query goes, and so does its last path
    // segment: "c" against "/a/b?q" gives "/a/c".
    url_.query_.reset();
    shortenPath();
    state_ = State::Path;
    --pointer_;
  }
  return true;
}

// "//h" brings its own authority and takes only the scheme from the base, while "/p" keeps the
// base's authority but none of its path.
bool UrlParser::relativeSlash(int c) {
  if (special() && (c == '/' || c == '\\')) {
    state_ = State::SpecialAuthorityIgnoreSlashes;
  } else if (c == '/') {
    state_ = State::Authority;
  } else {
    copyAuthorityFromBase();
    state_ = State::Path;
    --pointer_;
  }
  return true;
}

bool UrlParser::authority(int c) {
  if (c == '@') {
    // Only the last "@" ends the userinfo; earlier ones belong to it.
    if (atSignSeen_) buffer_.insert(0, "%40");
    atSignSeen_ = true;
    // For "a@b:c@h" the first pass gives the username "a"; the second reads "%40b:c", making the
    // username "a%40b" and the password "c". The first colon switches to the password for good, so
    // later colons belong to it.
    for (const char byte : buffer_) {
      if (byte == ':' && !passwordTokenSeen_) {
        passwordTokenSeen_ = true;
        continue;
      }
      appendPercentEncoded(passwordTokenSeen_ ? url_.password_ : url_.username_, static_cast<unsigned char>(byte),
                           PercentEncodeSet::Userinfo);
    }
    buffer_.clear();
  } else if (c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\')) {
    if (atSignSeen_ && buffer_.empty()) return false;
    // Read what followed the last "@" again, as the host.
    pointer_ -= static_cast<std::ptrdiff_t>(buffer_.size()) + 1;
    // The extra 1 above cancels the step run() makes next, so Host starts at the first buffered
    // byte.
    buffer_.clear();
    state_ = State::Host;
  } else {
    buffer_ += static_cast<char>(c);
  }
  return true;
}

// Colons inside brackets belong to an IPv6 address, so only one outside them ends the host and
// starts a port.
bool UrlParser::host(int c) {
  const bool endsHost = c == kEof || c == '/' || c == '?' || c == '#' || (special() && c == '\\');
  if (c == ':' && !insideBrackets_) {
    if (buffer_.empty()) return false;
  } else if (endsHost) {
    // Lets PathStart see the terminator; a colon, by contrast, is consumed and Port starts after
    // it.
    --pointer_;
    if (special() && buffer_.empty()) return false;
  } else {
    if (c == '[') insideBrackets_ = true;
    if (c == ']') insideBrackets_ = false;
    buffer_ += static_cast<char>(c);
    return true;
  }
  auto parsed = parseHost(buffer_, special() ? HostSyntax::Special : HostSyntax::Opaque);
  if (!parsed) return false;
  url_.hostKind_ = parsed->kind;
  url_.host_ = std::move(parsed->serialized);
  buffer_.clear();
  state_ = endsHost ? State::PathStart : State::Port;
  return true;
}

bool UrlParser::port(int c) {
  if (isAsciiDigit(c)) {
    buffer_ += static_cast<char>(c);
    return true;
  }
  // Any other byte after the digits, as in "80a", fails the whole URL.
  if (c != kEof && c != '/' && c != '?' && c != '#' && !(special() && c == '\\')) return false;
  if (!buffer_.empty()) {
    std::uint32_t value = 0;
    for (const char digit : buffer_) {
      value = value * 10 + static_cast<std::uint32_t>(digit - '0');
      if (value > 65535) return false;  // also stops long digit runs from overflowing
    }
    const auto number = static_cast<std::uint16_t>(value);
    if (defaultPortOf(url_.scheme_) == number) {
      url_.port_.reset();
    } else {
      url_.port_ = number;
    }
    buffer_.clear();
  }
  state_ = State::PathStart;
  --pointer_;
  return true;
}

}  // namespace qovin
