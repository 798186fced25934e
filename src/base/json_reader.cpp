#include "base/json_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <iterator>
#include <limits>
#include <new>
#include <utility>

#include "base/json_well_formed.h"

namespace qovin::json {
namespace {

using Json = nlohmann::json;

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// nlohmann reads its input through this iterator, which leaves the address of
// the next unread byte in `mark` and sets `endSeen` once the parser has tried
// to read past the last byte (nlohmann tests `current != end` before every
// read). That is how the reader knows where the parser stands when a SAX
// callback fires: the callbacks carry no position.
struct ReadMark {
  const char* next = nullptr;
  bool endSeen = false;
};

class CountingIterator {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator(const char* at, ReadMark* mark) : at_(at), mark_(mark) {}

  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    mark_->next = at_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const {
    const bool same = at_ == other.at_;
    if (same) mark_->endSeen = true;
    return same;
  }

 private:
  const char* at_;
  ReadMark* mark_;
};

// Converts byte offsets to lines and columns. Offsets asked for in increasing
// order, as the member ends are, cost one pass over the text in total.
class LineCounter {
 public:
  explicit LineCounter(std::string_view text) : text_(text) {}

  TextPosition at(std::size_t offset) {
    offset = std::min(offset, text_.size());
    if (offset < scanned_) {
      scanned_ = 0;
      line_ = 1;
      lineStart_ = 0;
    }
    while (scanned_ < offset) {
      const void* feed = std::memchr(text_.data() + scanned_, '\n', offset - scanned_);
      if (feed == nullptr) {
        scanned_ = offset;
        break;
      }
      ++line_;
      lineStart_ = static_cast<std::size_t>(static_cast<const char*>(feed) - text_.data()) + 1;
      scanned_ = lineStart_;
    }
    return TextPosition{offset, line_, offset - lineStart_};
  }

 private:
  std::string_view text_;
  std::size_t scanned_ = 0;
  std::size_t line_ = 1;
  std::size_t lineStart_ = 0;
};

struct Failure {
  std::string description;
  std::size_t offset = 0;
};

// What the parser was waiting for when it failed. The reader works this out
// from its own record of the last token instead of from nlohmann's message.
enum class Expecting { Value, Key, Colon, ArrayNext, ObjectNext, End };

enum class LastToken { None, Open, Key, Value };

// The text for a string that nlohmann's lexer rejected. Only the lexer's own
// sentence is read: it precedes "; last read:", which quotes page input.
std::string stringErrorText(std::string_view what) {
  std::string_view lexer = what;
  if (const auto dash = lexer.find(" - "); dash != std::string_view::npos) lexer.remove_prefix(dash + 3);
  if (const auto quote = lexer.find("; last read: '"); quote != std::string_view::npos) lexer = lexer.substr(0, quote);
  if (lexer.find("control character") != std::string_view::npos) {
    return "control character (\\u0000-\\u001F) found while parsing a string";
  }
  if (lexer.find("ill-formed UTF-8") != std::string_view::npos) return "invalid UTF-8 in string";
  if (lexer.find("U+D800..U+DBFF must be followed") != std::string_view::npos) {
    return "lone leading surrogate in hex escape";
  }
  // A trailing surrogate on its own names a code unit, not a code point.
  if (lexer.find("U+DC00..U+DFFF must follow") != std::string_view::npos) return "invalid unicode code point";
  return "invalid escape";
}

// Builds the value through nlohmann's SAX interface, enforcing the depth limit
// and the named-member rule as it goes, and records where values end.
class DocumentBuilder {
 public:
  DocumentBuilder(std::string_view text, const ReadOptions& options)
      : text_(text), options_(options), mark_{text.data(), false}, namedSeen_(options.namedMembers.size(), false) {}

  CountingIterator begin() { return CountingIterator(text_.data(), &mark_); }
  CountingIterator end() { return CountingIterator(text_.data() + text_.size(), &mark_); }

  // The SAX interface nlohmann expects.
  bool null() { return scalar(Json(nullptr), consumed()); }
  bool boolean(bool value) { return scalar(Json(value), consumed()); }
  // nlohmann's lexer types every non-negative integer literal as unsigned and
  // every negative one as signed; the decoders rely on that (a u64 field
  // accepts exactly the unsigned values). "-0" is the one signed literal that
  // is not negative: it becomes unsigned 0 too, as -0 === 0 for the page.
  bool number_integer(std::int64_t value) {
    if (value == 0) return scalar(Json(std::uint64_t{0}), numberEnd());
    return scalar(Json(value), numberEnd());
  }
  bool number_unsigned(std::uint64_t value) { return scalar(Json(value), numberEnd()); }
  bool number_float(double value, const std::string& /*literal*/) { return scalar(Json(value), numberEnd()); }
  bool string(std::string& value) { return scalar(Json(std::move(value)), consumed()); }
  // Only binary formats produce these; a JSON text never does.
  bool binary(Json::binary_t& /*value*/) { return fail("invalid JSON", consumed()); }

  bool start_object(std::size_t /*size*/) { return open(Json::object(), false); }
  bool start_array(std::size_t /*size*/) { return open(Json::array(), true); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& name) {
    const std::size_t at = consumed();
    last_ = LastToken::Key;
    lastEnd_ = at;
    if (open_.size() == 1) {
      for (std::size_t i = 0; i < options_.namedMembers.size(); ++i) {
        if (options_.namedMembers[i] != name) continue;
        if (namedSeen_[i]) return fail("duplicate field `" + name + "`", at);
        namedSeen_[i] = true;
      }
      pendingName_ = name;
    }
    member_ = &(*open_.back())[std::move(name)];
    return true;
  }

  bool parse_error(std::size_t reported, const std::string& /*lastRead*/, const Json::exception& error) {
    failure_ = describe(reported, error);
    return false;
  }

  // Called when nlohmann accepted the text. Its lexer also ends the input at
  // a NUL byte, so whatever follows the value is checked here.
  bool acceptEnd() {
    const std::size_t rest = skipSpace(topEnd_);
    if (rest < text_.size()) return fail("trailing characters", rest + 1);
    return true;
  }

  bool failed() const { return failure_.has_value(); }
  const Failure& failure() const { return *failure_; }
  std::size_t consumed() const { return static_cast<std::size_t>(mark_.next - text_.data()); }

  DocumentOffsets takeDocument() { return DocumentOffsets{std::move(root_), topEnd_, std::move(memberEnds_)}; }

 private:
  bool fail(std::string description, std::size_t offset) {
    failure_ = Failure{std::move(description), offset};
    return false;
  }

  // The lexer knows a number has ended only after reading one byte past it
  // (which it keeps for the next token), or after finding the text's end.
  std::size_t numberEnd() const { return mark_.endSeen ? consumed() : consumed() - 1; }

  std::size_t skipSpace(std::size_t at) const {
    while (at < text_.size() && isSpace(text_[at])) ++at;
    return at;
  }

  Json* place(Json value) {
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json& parent = *open_.back();
    if (parent.is_array()) return &parent.emplace_back(std::move(value));
    *member_ = std::move(value);
    return member_;
  }

  void valueEnded(std::size_t end) {
    last_ = LastToken::Value;
    lastEnd_ = end;
    if (open_.empty()) {
      topEnd_ = end;
    } else if (open_.size() == 1 && !inArray_.back()) {
      memberEnds_.emplace_back(std::move(pendingName_), end);
      pendingName_.clear();
    }
  }

  bool scalar(Json value, std::size_t end) {
    place(std::move(value));
    valueEnded(end);
    return true;
  }

  bool open(Json container, bool isArray) {
    const std::size_t at = consumed();
    if (open_.size() == kMaxDepth) return fail("recursion limit exceeded", at);
    // Pointers into the parent stay valid: a parent grows only after this
    // child is closed.
    open_.push_back(place(std::move(container)));
    inArray_.push_back(isArray);
    last_ = LastToken::Open;
    lastEnd_ = at;
    return true;
  }

  bool close() {
    open_.pop_back();
    inArray_.pop_back();
    valueEnded(consumed());
    return true;
  }

  Failure describe(std::size_t reported, const Json::exception& error) const {
    // 406: a float literal too large for a double (the position is the
    // number's end, the lexer having put back the byte after it).
    if (error.id == 406) return Failure{"number out of range", reported};
    const bool endOfText = reported > text_.size();
    const std::size_t endOffset = text_.size();
    const Expecting expecting = whatWasExpected();
    const std::size_t start = tokenStart(expecting);
    const bool afterComma =
        last_ == LastToken::Value && (expecting == Expecting::Value || expecting == Expecting::Key);

    if (start >= text_.size()) {
      switch (expecting) {
        case Expecting::Value:  // right after '[' a value or ']' may come
          return Failure{last_ == LastToken::Open ? "EOF while parsing a list" : "EOF while parsing a value",
                         endOffset};
        case Expecting::ArrayNext:
          return Failure{"EOF while parsing a list", endOffset};
        default:
          return Failure{"EOF while parsing an object", endOffset};
      }
    }
    const char c = text_[start];
    const std::size_t errorAt = std::min(reported, endOffset);
    switch (expecting) {
      case Expecting::Value:
      case Expecting::Key:
        if (c == '"') return Failure{endOfText ? "EOF while parsing a string" : stringErrorText(error.what()), errorAt};
        if (afterComma && c == (expecting == Expecting::Value ? ']' : '}')) return Failure{"trailing comma", start + 1};
        if (expecting == Expecting::Key) return Failure{"key must be a string", start + 1};
        if (c == '-' || isDigit(c)) return Failure{endOfText ? "EOF while parsing a value" : "invalid number", errorAt};
        if (c == 't' || c == 'f' || c == 'n') {
          return Failure{endOfText ? "EOF while parsing a value" : "invalid literal", errorAt};
        }
        return Failure{"expected value", start + 1};
      case Expecting::Colon:
        return Failure{"expected `:`", start + 1};
      default:
        break;
    }
    // A digit straight after a number: the number had a leading zero.
    if (isDigit(c) && start == lastEnd_) return Failure{"invalid number", start + 1};
    if (expecting == Expecting::ArrayNext) return Failure{"expected `,` or `]`", start + 1};
    if (expecting == Expecting::ObjectNext) return Failure{"expected `,` or `}`", start + 1};
    return Failure{"trailing characters", start + 1};
  }

  // The separator, if any, that the parser consumed after the last token the
  // builder saw tells which of the grammar's choices it was making.
  Expecting whatWasExpected() const {
    if (last_ == LastToken::None) return Expecting::Value;
    if (open_.empty()) return Expecting::End;
    const bool array = inArray_.back();
    if (last_ == LastToken::Open) return array ? Expecting::Value : Expecting::Key;
    const std::size_t next = skipSpace(lastEnd_);
    const char c = next < text_.size() ? text_[next] : ' ';
    if (last_ == LastToken::Key) return c == ':' ? Expecting::Value : Expecting::Colon;
    if (c == ',') return array ? Expecting::Value : Expecting::Key;
    return array ? Expecting::ArrayNext : Expecting::ObjectNext;
  }

  std::size_t tokenStart(Expecting expecting) const {
    std::size_t at = skipSpace(lastEnd_);
    const bool afterColon = last_ == LastToken::Key && expecting == Expecting::Value;
    const bool afterComma =
        last_ == LastToken::Value && (expecting == Expecting::Value || expecting == Expecting::Key);
    if (afterColon || afterComma) at = skipSpace(at + 1);
    return at;
  }

  std::string_view text_;
  const ReadOptions& options_;
  ReadMark mark_;
  std::vector<bool> namedSeen_;

  Json root_;
  std::vector<Json*> open_;
  std::vector<bool> inArray_;
  Json* member_ = nullptr;
  std::string pendingName_;
  std::vector<std::pair<std::string, std::size_t>> memberEnds_;

  LastToken last_ = LastToken::None;
  std::size_t lastEnd_ = 0;
  std::size_t topEnd_ = 0;
  std::optional<Failure> failure_;
};

ParseError errorAt(std::string_view text, std::string description, std::size_t offset) {
  return ParseError{std::move(description), LineCounter(text).at(offset)};
}

ParsedDocument placed(std::string_view text, DocumentOffsets offsets) {
  ParsedDocument document;
  LineCounter lines(text);
  document.members.reserve(offsets.memberEnds.size());
  for (auto& [name, offset] : offsets.memberEnds) document.members.push_back(MemberEnd{std::move(name), lines.at(offset)});
  document.end = lines.at(offsets.end);
  document.value = std::move(offsets.value);
  return document;
}

}  // namespace

std::string describeAt(std::string_view description, const TextPosition& where) {
  std::string text(description);
  text += " at line ";
  text += std::to_string(where.line);
  text += " column ";
  text += std::to_string(where.column);
  return text;
}

std::optional<TextPosition> ParsedDocument::memberEnd(std::string_view name) const {
  for (auto it = members.rbegin(); it != members.rend(); ++it) {
    if (it->name == name) return it->valueEnd;
  }
  return std::nullopt;
}

ReadResult readJson(std::string_view text, const ReadOptions& options) {
  try {
    if (auto document = readWellFormedJson(text, options)) return placed(text, std::move(*document));
  } catch (const std::bad_alloc&) {
    // The full reader runs into the same shortage and says where.
  }
  return readJsonInFull(text, options);
}

ReadResult readJsonInFull(std::string_view text, const ReadOptions& options) {
  // nlohmann skips a UTF-8 byte order mark; JSON.parse, which the pages'
  // own code uses, does not, and neither do we.
  if (!text.empty() && text.front() == '\xEF') return errorAt(text, "expected value", 1);
  DocumentBuilder builder(text, options);
  try {
    const bool accepted = Json::sax_parse(builder.begin(), builder.end(), &builder, Json::input_format_t::json,
                                          /*strict=*/true, /*ignore_comments=*/false);
    if (accepted && builder.acceptEnd()) return placed(text, builder.takeDocument());
    if (builder.failed()) return errorAt(text, builder.failure().description, builder.failure().offset);
    return errorAt(text, "invalid JSON", builder.consumed());
  } catch (const std::bad_alloc&) {
    return errorAt(text, "out of memory", builder.consumed());
  } catch (const std::exception&) {
    return errorAt(text, "invalid JSON", builder.consumed());
  }
}

}  // namespace qovin::json
