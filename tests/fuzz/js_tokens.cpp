/*
 * Splits a script into tokens and turns a run of tokens that forms a literal into the JSON value
 * it stands for. tokenizeJs chooses a reader by the first character and stops at the first Invalid
 * token, which is therefore the last in its list. String tokens carry both source text and decoded
 * value, and sameAs compares the value, so two spellings of one string are equal. evaluateLiteral
 * runs a recursive descent over finished tokens and never looks at the source again.
 */
#include "js_tokens.h"

#include <cstdint>

#include "base/utf8.h"

namespace qovin::fuzz {
namespace {

bool isIdentifierStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}
bool isDigit(char c) { return c >= '0' && c <= '9'; }
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// UTF-16 code units to UTF-8; a lone surrogate keeps its 3-byte form.
std::string fromUtf16(const std::vector<std::uint32_t>& units) {
  std::string out;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const std::uint32_t u = units[i];
    // A high surrogate joins only with a low one right after it: D83D DE00 gives 0x10000 + (0x3D
    // << 10) + 0x200 = 0x1F600.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      utf8::append(out, 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      ++i;
    } else {
      utf8::append(out, u);
    }
  }
  return out;
}

void pushCodePoint(std::vector<std::uint32_t>& units, std::uint32_t cp) {
  if (cp >= 0x10000) {
    units.push_back(0xD800 + ((cp - 0x10000) >> 10));
    units.push_back(0xDC00 + ((cp - 0x10000) & 0x3FF));
  } else {
    units.push_back(cp);
  }
}

// A string literal from its opening quote. Follows the escapes of the
// language: the single-character ones, \0, \x, \u, \u{…}, line
// continuations and identity escapes. Raw CR and LF end it as invalid;
// U+2028 and U+2029 are allowed inside strings.
JsToken readString(std::string_view s, std::size_t& at) {
  const char quote = s[at];
  const std::size_t start = at++;
  std::vector<std::uint32_t> units;
  // Built before the loop, so that a failure anywhere reports the source from the opening quote
  // on, however far `at` has moved.
  JsToken invalid{JsToken::Kind::Invalid, std::string(s.substr(start)), {}};
  while (at < s.size()) {
    const char c = s[at];
    if (c == quote) {
      ++at;
      return {JsToken::Kind::String, std::string(s.substr(start, at - start)), fromUtf16(units)};
    }
    if (c == '\n' || c == '\r') return invalid;
    if (c != '\\') {
      const char32_t cp = utf8::next(s, at);
      if (cp == utf8::kInvalid) return invalid;
      pushCodePoint(units, cp);
      continue;
    }
    if (++at >= s.size()) return invalid;
    const char e = s[at++];
    switch (e) {
      case 'b': units.push_back(0x08); break;
      case 'f': units.push_back(0x0C); break;
      case 'n': units.push_back(0x0A); break;
      case 'r': units.push_back(0x0D); break;
      case 't': units.push_back(0x09); break;
      case 'v': units.push_back(0x0B); break;
      case '\n': break;
      case '\r':
        // CR LF is one line break. An LF left behind would end the string as invalid on the next
        // round.
        if (at < s.size() && s[at] == '\n') ++at;
        break;
      case '0':
        if (at < s.size() && isDigit(s[at])) return invalid;  // legacy octal
        units.push_back(0);
        break;
      case 'x': {
        // Exactly two digits are needed: \x41 gives 4 * 16 + 1 = 65.
        if (at + 2 > s.size() || hexValue(s[at]) < 0 || hexValue(s[at + 1]) < 0) return invalid;
        units.push_back(static_cast<std::uint32_t>(hexValue(s[at]) * 16 + hexValue(s[at + 1])));
        at += 2;
        break;
      }
      case 'u': {
        std::uint32_t cp = 0;
        if (at < s.size() && s[at] == '{') {
          std::size_t digits = 0;
          for (++at; at < s.size() && s[at] != '}'; ++at, ++digits) {
            // Checking cp before each digit keeps it at 0x10FFFF or less when it is multiplied, so
            // a long run of digits cannot overflow 32 bits. The check after the loop covers the
            // last digit.
            if (hexValue(s[at]) < 0 || cp > 0x10FFFF) return invalid;
            cp = cp * 16 + static_cast<std::uint32_t>(hexValue(s[at]));
          }
          if (at >= s.size() || digits == 0 || cp > 0x10FFFF) return invalid;
          ++at;
        } else {
          if (at + 4 > s.size()) return invalid;
          for (int i = 0; i < 4; ++i) {
            const int h = hexValue(s[at + static_cast<std::size_t>(i)]);
            if (h < 0) return invalid;
            cp = cp * 16 + static_cast<std::uint32_t>(h);
          }
          at += 4;
        }
        // A surrogate written as an escape goes in as it is; fromUtf16 joins it to its neighbour
        // if the two make a pair.
        pushCodePoint(units, cp);
        break;
      }
      default: {
        if (isDigit(e)) return invalid;  // legacy octal and \8 \9
        // The escaped character may take several bytes and `e` is only the first, so step back and
        // decode it whole.
        --at;
        const char32_t cp = utf8::next(s, at);
        if (cp == utf8::kInvalid) return invalid;
        if (cp != 0x2028 && cp != 0x2029) pushCodePoint(units, cp);  // those two continue the line
      }
    }
  }
  return invalid;
}

// Reads decimal digits, then an optional fraction and exponent. Other forms come out as Invalid
// through the check for a following letter: 0x10 stops after the 0 and finds the x, 10n finds the
// n.
JsToken readNumber(std::string_view s, std::size_t& at) {
  const std::size_t start = at;
  while (at < s.size() && isDigit(s[at])) ++at;
  if (at < s.size() && s[at] == '.') {
    ++at;
    while (at < s.size() && isDigit(s[at])) ++at;
  }
  if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
    ++at;
    if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
    const std::size_t digits = at;
    while (at < s.size() && isDigit(s[at])) ++at;
    // An exponent without digits, as in 1e or 1e+, is no number.
    if (at == digits) return {JsToken::Kind::Invalid, std::string(s.substr(start, at - start)), {}};
  }
  // A number directly followed by an identifier character is a syntax error.
  if (at < s.size() && (isIdentifierStart(s[at]) || isDigit(s[at]))) {
    return {JsToken::Kind::Invalid, std::string(s.substr(start, at - start + 1)), {}};
  }
  return {JsToken::Kind::Number, std::string(s.substr(start, at - start)), {}};
}

// Reads one literal from tokens it does not own, which must outlive it. at_ is the next unread
// token and only moves forward. A failure at any depth passes up through each caller as nullopt,
// so nobody has to restore at_.
class LiteralReader {
 public:
  explicit LiteralReader(std::span<const JsToken> tokens) : tokens_(tokens) {}

  std::optional<LiteralValue> read() {
    auto value = readValue(0);
    // Tokens left over mean the expression is more than a literal: 1 + 2 stops after the 1 and
    // yields nothing.
    if (!value || at_ != tokens_.size()) return std::nullopt;
    return LiteralValue{std::move(*value), setsPrototype_};
  }

 private:
  static constexpr int kMaxDepth = 100000;

  // Consumes the next token only on a match, so callers can try one punctuator after another from
  // the same place.
  bool punct(const char* text) {
    if (at_ < tokens_.size() && tokens_[at_].kind == JsToken::Kind::Punctuator && tokens_[at_].text == text) {
      ++at_;
      return true;
    }
    return false;
  }

  std::optional<nlohmann::json> readValue(int depth) {
    if (depth > kMaxDepth || at_ >= tokens_.size()) return std::nullopt;
    if (punct("-")) {
      // A minus may stand only before a number: -null and --1 are refused.
      if (at_ >= tokens_.size() || tokens_[at_].kind != JsToken::Kind::Number) return std::nullopt;
      // The sign is parsed together with the digits, so -9223372036854775808 is read as one signed
      // integer.
      return readNumberText("-" + tokens_[at_++].text);
    }
    const JsToken& token = tokens_[at_];
    switch (token.kind) {
      case JsToken::Kind::String: ++at_; return nlohmann::json(token.value);
      case JsToken::Kind::Number: ++at_; return readNumberText(token.text);
      case JsToken::Kind::Identifier:
        ++at_;
        if (token.text == "true") return nlohmann::json(true);
        if (token.text == "false") return nlohmann::json(false);
        if (token.text == "null") return nlohmann::json(nullptr);
        return std::nullopt;
      default: break;
    }
    if (punct("[")) {
      nlohmann::json array = nlohmann::json::array();
      // The empty array is handled before the loop because an element must follow each comma: []
      // is read, [1,] is refused.
      if (punct("]")) return array;
      do {
        auto element = readValue(depth + 1);
        if (!element) return std::nullopt;
        array.push_back(std::move(*element));
      } while (punct(","));
      if (!punct("]")) return std::nullopt;
      return array;
    }
    if (punct("{")) {
      nlohmann::json object = nlohmann::json::object();
      if (punct("}")) return object;
      do {
        if (at_ >= tokens_.size() || tokens_[at_].kind != JsToken::Kind::String) return std::nullopt;
        std::string key = tokens_[at_++].value;
        if (!punct(":")) return std::nullopt;
        auto member = readValue(depth + 1);
        if (!member) return std::nullopt;
        // One flag serves the whole literal, whatever the depth of the member, and the member is
        // stored like the others.
        if (key == "__proto__") setsPrototype_ = true;
        // A repeated key keeps its last value, as in a JavaScript object literal.
        object[key] = std::move(*member);
      } while (punct(","));
      if (!punct("}")) return std::nullopt;
      return object;
    }
    return std::nullopt;
  }

  // JSON's number grammar is narrower than readNumber's: .5, 1. and 012 are Number tokens but
  // yield nothing here.
  static std::optional<nlohmann::json> readNumberText(const std::string& text) {
    auto value = nlohmann::json::parse(text, nullptr, false);
    if (value.is_discarded() || !value.is_number()) return std::nullopt;
    return value;
  }

  std::span<const JsToken> tokens_;
  std::size_t at_ = 0;
  bool setsPrototype_ = false;
};

}  // namespace

bool JsToken::sameAs(const JsToken& other) const {
  if (kind != other.kind) return false;
  return kind == Kind::String ? value == other.value : text == other.text;
}

std::vector<JsToken> tokenizeJs(std::string_view s) {
  std::vector<JsToken> tokens;
  std::size_t at = 0;
  while (at < s.size()) {
    const char c = s[at];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++at;
    } else if (isIdentifierStart(c)) {
      const std::size_t start = at;
      while (at < s.size() && (isIdentifierStart(s[at]) || isDigit(s[at]))) ++at;
      tokens.push_back({JsToken::Kind::Identifier, std::string(s.substr(start, at - start)), {}});
    } else if (isDigit(c) || (c == '.' && at + 1 < s.size() && isDigit(s[at + 1]))) {
      tokens.push_back(readNumber(s, at));
    } else if (c == '\'' || c == '"') {
      tokens.push_back(readString(s, at));
    } else if (c == '/' && at + 1 < s.size() && (s[at + 1] == '/' || s[at + 1] == '*')) {
      // The rest of the source becomes one token, without a search for the comment's end, so code
      // after a comment is not compared token by token.
      tokens.push_back({JsToken::Kind::Comment, std::string(s.substr(at)), {}});
      at = s.size();
    } else if (static_cast<unsigned char>(c) < 0x80 && c != '`' && c != '\\' && c > 0x20) {
      // Punctuators are single characters, so => gives two tokens, = and >. Script and reference
      // are split alike, which is all the comparison needs.
      tokens.push_back({JsToken::Kind::Punctuator, std::string(1, c), {}});
      ++at;
    } else {
      // Outside strings the host's scripts are plain ASCII; anything else
      // (template literals, escapes, other whitespace) is a finding.
      tokens.push_back({JsToken::Kind::Invalid, std::string(s.substr(at)), {}});
      at = s.size();
    }
    // After a failure `at` may stand in the middle of a string, so further tokens would mean
    // nothing.
    if (!tokens.empty() && tokens.back().kind == JsToken::Kind::Invalid) break;
  }
  return tokens;
}

std::string describeTokens(std::span<const JsToken> tokens) {
  // Indexed by the numeric value of Kind, so the names must keep the order of the enum.
  static const char* const kKinds[] = {"id", "num", "str", "punct", "comment", "INVALID"};
  std::string out;
  for (const auto& token : tokens) {
    out += kKinds[static_cast<int>(token.kind)];
    out += '(';
    out += token.text.substr(0, 80);
    out += ") ";
  }
  return out;
}

std::optional<LiteralValue> evaluateLiteral(std::span<const JsToken> tokens) { return LiteralReader(tokens).read(); }

}  // namespace qovin::fuzz
