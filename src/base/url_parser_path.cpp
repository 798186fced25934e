/*
 * Later states of the URL parser, which consume one code unit per call and build up url_. A file
 * URL passes through its slash and host states, where parts of a file base may be copied in, and
 * then reaches the path state. That state collects a segment in buffer_ and resolves it at each
 * delimiter. Decrementing pointer_ along with a state change hands the same code unit to the next
 * state, so the two belong together. Of the states here only fileHost can return false, when its
 * host does not parse.
 */
#include "base/url_parser.h"

#include "base/percent_encoding.h"
#include "base/url_host.h"

// The states after the authority: file URLs' own host and drive handling,
// path segments with their dot segments, opaque paths, query and fragment.

namespace qovin {
namespace {

using url_internal::isAsciiAlpha;
using url_internal::toLower;

// Only `text` is folded to lower case, so `lowerCase` must already be in lower case or nothing
// will match.
bool equalsIgnoringCase(std::string_view text, std::string_view lowerCase) noexcept {
  if (text.size() != lowerCase.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (toLower(static_cast<unsigned char>(text[i])) != lowerCase[i]) return false;
  }
  return true;
}

// The escaped spelling counts too, because a segment written "%2e" or "%2E" has to resolve exactly
// like ".".
bool isSingleDotSegment(std::string_view segment) noexcept {
  return segment == "." || equalsIgnoringCase(segment, "%2e");
}

bool isDoubleDotSegment(std::string_view segment) noexcept {
  return segment == ".." || equalsIgnoringCase(segment, ".%2e") || equalsIgnoringCase(segment, "%2e.") ||
         equalsIgnoringCase(segment, "%2e%2e");
}

bool isWindowsDriveLetter(std::string_view text) noexcept {
  return text.size() == 2 && isAsciiAlpha(static_cast<unsigned char>(text[0])) && (text[1] == ':' || text[1] == '|');
}

// The ":" form is the one path() stores, as it rewrites "C|" to "C:" for the first segment of a
// file URL.
bool isNormalizedWindowsDriveLetter(std::string_view text) noexcept {
  return isWindowsDriveLetter(text) && text[1] == ':';
}

}  // namespace

// The letter and its ":" or "|" must be followed by a delimiter or the end: "C:/x" and "C|" match,
// "C:foo" does not.
bool UrlParser::startsWithWindowsDriveLetter(std::ptrdiff_t index) const noexcept {
  if (!isAsciiAlpha(at(index)) || (at(index + 1) != ':' && at(index + 1) != '|')) return false;
  const int third = at(index + 2);
  return third == kEof || third == '/' || third == '\\' || third == '?' || third == '#';
}

bool UrlParser::file(int c) {
  setScheme("file");
  url_.hostKind_ = Url::HostKind::Empty;
  url_.host_.clear();
  if (c == '/' || c == '\\') {
    state_ = State::FileSlash;
    return true;
  }
  if (base_ == nullptr || base_->scheme_ != "file") {
    state_ = State::Path;
    --pointer_;
    return true;
  }
  // Inherit everything from the file base first, then drop what the input replaces: "" keeps path
  // and query, "?q" replaces the query, "#f" keeps both.
  url_.hostKind_ = base_->hostKind_;
  url_.host_ = base_->host_;
  url_.path_ = base_->path_;
  url_.query_ = base_->query_;
  if (!enterQueryOrFragment(c) && c != kEof) {
    url_.query_.reset();
    if (!startsWithWindowsDriveLetter(pointer_)) {
      shortenPath();
    } else {
      url_.path_.clear();
    }
    state_ = State::Path;
    --pointer_;
  }
  return true;
}

bool UrlParser::fileSlash(int c) {
  if (c == '/' || c == '\\') {
    state_ = State::FileHost;
    return true;
  }
  if (base_ != nullptr && base_->scheme_ == "file") {
    url_.hostKind_ = base_->hostKind_;
    url_.host_ = base_->host_;
    if (!startsWithWindowsDriveLetter(pointer_) && !base_->path_.empty() &&
        isNormalizedWindowsDriveLetter(base_->path_.front())) {
      url_.path_.push_back(base_->path_.front());
    }
  }
  state_ = State::Path;
  --pointer_;
  return true;
}

bool UrlParser::fileHost(int c) {
  if (c != kEof && c != '/' && c != '\\' && c != '?' && c != '#') {
    buffer_ += static_cast<char>(c);
    return true;
  }
  // The delimiter is not part of the host, so step back and let the path states handle it.
  --pointer_;
  if (isWindowsDriveLetter(buffer_)) {
    // "file://C:/" names a drive, not a host; the path state takes the
    // buffer over as the first segment.
    state_ = State::Path;
    return true;
  }
  if (buffer_.empty()) {
    url_.hostKind_ = Url::HostKind::Empty;
    url_.host_.clear();
  } else {
    auto parsed = parseHost(buffer_, HostSyntax::Special);
    if (!parsed) return false;
    if (parsed->serialized == "localhost") {
      url_.hostKind_ = Url::HostKind::Empty;
      url_.host_.clear();
    } else {
      url_.hostKind_ = parsed->kind;
      url_.host_ = std::move(parsed->serialized);
    }
    buffer_.clear();
  }
  state_ = State::PathStart;
  return true;
}

bool UrlParser::pathStart(int c) {
  if (special()) {
    state_ = State::Path;
    if (c != '/' && c != '\\') --pointer_;
  } else if (!enterQueryOrFragment(c) && c != kEof) {
    state_ = State::Path;
    if (c != '/') --pointer_;
  }
  return true;
}

// emplace() creates a present but empty string, which keeps "a?" distinct from "a" and discards a
// query copied from the base.
bool UrlParser::enterQueryOrFragment(int c) {
  if (c == '?') {
    url_.query_.emplace();
    state_ = State::Query;
    return true;
  }
  if (c == '#') {
    url_.fragment_.emplace();
    state_ = State::Fragment;
    return true;
  }
  return false;
}

void UrlParser::shortenPath() {
  // The drive of a file URL is never removed: "file:///C:/.." stays on C:.
  if (url_.scheme_ == "file" && url_.path_.size() == 1 && isNormalizedWindowsDriveLetter(url_.path_.front())) {
    return;
  }
  if (!url_.path_.empty()) url_.path_.pop_back();
}

bool UrlParser::path(int c) {
  if (c != kEof && !isSlash(c) && c != '?' && c != '#') {
    appendPercentEncoded(buffer_, static_cast<unsigned char>(c), PercentEncodeSet::Path);
    return true;
  }
  // A delimiter ends the segment. After a slash, the next segment supplies the tail; otherwise a
  // dot segment leaves an empty one to keep the trailing slash. So "/a/b/.." goes from [a, b] to
  // [a] to [a, ""], which is "/a/", while "/a/../c" gives [c].
  if (isDoubleDotSegment(buffer_)) {
    shortenPath();
    if (!isSlash(c)) url_.path_.emplace_back();
  } else if (isSingleDotSegment(buffer_)) {
    if (!isSlash(c)) url_.path_.emplace_back();
  } else {
    // Normalising here is what lets shortenPath() recognise the drive later, since it accepts only
    // the ":" form.
    if (url_.scheme_ == "file" && url_.path_.empty() && isWindowsDriveLetter(buffer_)) buffer_[1] = ':';
    url_.path_.push_back(std::move(buffer_));
  }
  // Needed after the move as well, because a moved-from string has no specified content.
  buffer_.clear();
  // The result is ignored on purpose: after a slash or at the end, the state simply remains Path.
  enterQueryOrFragment(c);
  return true;
}

// The whole path is a single string in path_.front(), so path_ must hold an element before this
// state is entered.
bool UrlParser::opaquePath(int c) {
  std::string& opaque = url_.path_.front();
  if (c == '#') {
    url_.fragment_.emplace();
    state_ = State::Fragment;
  } else if (c == '?') {
    url_.query_.emplace();
    state_ = State::Query;
  } else if (c == ' ') {
    // A space right before the query or fragment is escaped so that it
    // survives a serialise-and-parse round trip (trailing spaces are trimmed).
    const int next = peek();
    // Only one code unit of lookahead is used, so in "a  ?q" the first space stays and the second
    // becomes "%20".
    opaque += next == '?' || next == '#' ? "%20" : " ";
  } else if (c != kEof) {
    appendPercentEncoded(opaque, static_cast<unsigned char>(c), PercentEncodeSet::C0Control);
  }
  return true;
}

// Dereferences query_, so whoever switches to State::Query must emplace it first, as
// enterQueryOrFragment() and opaquePath() do. The same holds for fragment_ and State::Fragment.
bool UrlParser::query(int c) {
  if (c == '#') {
    url_.fragment_.emplace();
    state_ = State::Fragment;
  } else if (c != kEof) {
    appendPercentEncoded(*url_.query_, static_cast<unsigned char>(c),
                         special() ? PercentEncodeSet::SpecialQuery : PercentEncodeSet::Query);
  }
  return true;
}

bool UrlParser::fragment(int c) {
  if (c != kEof) appendPercentEncoded(*url_.fragment_, static_cast<unsigned char>(c), PercentEncodeSet::Fragment);
  return true;
}

}  // namespace qovin
