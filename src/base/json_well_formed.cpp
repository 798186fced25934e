#include "base/json_well_formed.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/json_plain_bytes.h"
#include "base/utf8.h"

namespace qovin::json {
namespace {

using Json = nlohmann::json;

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class WellFormedReader {
 public:
  WellFormedReader(std::string_view text, const ReadOptions& options)
      : begin_(text.data()), at_(text.data()), end_(text.data() + text.size()), options_(options),
        namedSeen_(options.namedMembers.size(), false) {}

  std::optional<DocumentOffsets> read() {
    DocumentOffsets document;
    skipSpace();
    if (!value(document.value, 0, &document.memberEnds)) return std::nullopt;
    document.end = offset();
    skipSpace();
    if (at_ != end_) return std::nullopt;
    return document;
  }

 private:
  std::size_t offset() const { return static_cast<std::size_t>(at_ - begin_); }

  void skipSpace() {
    while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
  }

  bool consume(char c) {
    if (at_ == end_ || *at_ != c) return false;
    ++at_;
    return true;
  }

  bool literal(std::string_view word) {
    if (static_cast<std::size_t>(end_ - at_) < word.size() || std::memcmp(at_, word.data(), word.size()) != 0) {
      return false;
    }
    at_ += word.size();
    return true;
  }

  // `memberEnds` is given only for the top-level value: where an object
  // there records where each member's value ends.
  bool value(Json& out, std::size_t depth, std::vector<std::pair<std::string, std::size_t>>* memberEnds) {
    if (at_ == end_) return false;
    switch (*at_) {
      case '{': return object(out, depth + 1, memberEnds);
      case '[': return array(out, depth + 1);
      case '"': {
        std::string text;
        if (!string(text)) return false;
        out = std::move(text);
        return true;
      }
      case 't': out = true; return literal("true");
      case 'f': out = false; return literal("false");
      case 'n': out = nullptr; return literal("null");
      default: return number(out);
    }
  }

  bool object(Json& out, std::size_t depth, std::vector<std::pair<std::string, std::size_t>>* memberEnds) {
    if (depth > kMaxDepth) return false;
    ++at_;
    out = Json::object();
    auto& members = out.get_ref<Json::object_t&>();
    skipSpace();
    if (consume('}')) return true;
    while (true) {
      std::string key;
      if (at_ == end_ || *at_ != '"' || !string(key)) return false;
      if (memberEnds != nullptr && repeatsNamedMember(key)) return false;
      skipSpace();
      if (!consume(':')) return false;
      skipSpace();
      // A repeated key keeps its last value, as JSON.parse does.
      Json& slot = memberEnds != nullptr ? members[key] : members[std::move(key)];
      slot = nullptr;
      if (!value(slot, depth, nullptr)) return false;
      if (memberEnds != nullptr) memberEnds->emplace_back(std::move(key), offset());
      skipSpace();
      if (consume('}')) return true;
      if (!consume(',')) return false;
      skipSpace();
    }
  }

  bool array(Json& out, std::size_t depth) {
    if (depth > kMaxDepth) return false;
    ++at_;
    out = Json::array();
    auto& items = out.get_ref<Json::array_t&>();
    skipSpace();
    if (consume(']')) return true;
    while (true) {
      if (!value(items.emplace_back(), depth, nullptr)) return false;
      skipSpace();
      if (consume(']')) return true;
      if (!consume(',')) return false;
      skipSpace();
    }
  }

  bool repeatsNamedMember(std::string_view key) {
    for (std::size_t i = 0; i < options_.namedMembers.size(); ++i) {
      if (options_.namedMembers[i] != key) continue;
      if (namedSeen_[i]) return true;
      namedSeen_[i] = true;
    }
    return false;
  }

  // A string starting at the quote under `at_`. The first pass finds its end
  // and checks its bytes; a string without escapes is then copied in one go.
  bool string(std::string& out) {
    const char* const start = ++at_;
    bool escaped = false;
    while (true) {
      at_ = skipPlainBytes(at_, end_);
      if (at_ == end_) return false;
      const auto byte = static_cast<unsigned char>(*at_);
      if (byte == '"') break;
      if (byte < 0x20) return false;
      if (byte == '\\') {
        escaped = true;
        if (++at_ == end_) return false;
        ++at_;  // the escape's letter; the copy below checks it
        continue;
      }
      if (byte >= 0x80) {
        std::size_t pos = offset();
        if (utf8::next(std::string_view(begin_, static_cast<std::size_t>(end_ - begin_)), pos) == utf8::kInvalid) {
          return false;
        }
        at_ = begin_ + pos;
      }
    }
    const std::string_view raw(start, static_cast<std::size_t>(at_ - start));
    ++at_;
    if (!escaped) {
      out.assign(raw);
      return true;
    }
    return unescape(raw, out);
  }

  // Decodes the escapes of a string whose other bytes are already checked.
  static bool unescape(std::string_view raw, std::string& out) {
    out.reserve(raw.size());
    std::size_t i = 0;
    while (i < raw.size()) {
      const std::size_t slash = raw.find('\\', i);
      out.append(raw.substr(i, slash - i));
      if (slash == std::string_view::npos) break;
      i = slash + 2;
      switch (raw[slash + 1]) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          char32_t unit = 0;
          if (!hexUnit(raw, i, unit)) return false;
          if (unit >= 0xDC00 && unit <= 0xDFFF) return false;
          if (unit >= 0xD800 && unit <= 0xDBFF) {
            char32_t low = 0;
            if (raw.substr(i, 2) != "\\u") return false;
            i += 2;
            if (!hexUnit(raw, i, low) || low < 0xDC00 || low > 0xDFFF) return false;
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
          }
          utf8::append(out, unit);
          break;
        }
        default: return false;
      }
    }
    return true;
  }

  // Four hex digits at `i`, which moves past them.
  static bool hexUnit(std::string_view raw, std::size_t& i, char32_t& unit) {
    if (raw.size() - i < 4) return false;
    unit = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      const int digit = hexValue(raw[i + k]);
      if (digit < 0) return false;
      unit = unit * 16 + static_cast<char32_t>(digit);
    }
    i += 4;
    return true;
  }

  // Numbers are typed as the full reader types them: a non-negative integer
  // literal is unsigned, a negative one signed ("-0" is unsigned 0), any
  // other a double. Integers beyond those ranges, floats beyond the double
  // range and very long float literals are left to the full reader.
  bool number(Json& out) {
    const char* const start = at_;
    const auto digits = [&] {
      const char* from = at_;
      while (at_ != end_ && *at_ >= '0' && *at_ <= '9') ++at_;
      return at_ != from;
    };
    const bool negative = consume('-');
    if (at_ == end_) return false;
    if (*at_ == '0') {
      ++at_;
    } else if (!digits()) {
      return false;
    }
    bool integral = true;
    if (consume('.')) {
      integral = false;
      if (!digits()) return false;
    }
    if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
      integral = false;
      ++at_;
      if (!consume('+')) consume('-');
      if (!digits()) return false;
    }
    if (integral) {
      if (negative) {
        std::int64_t value = 0;
        if (std::from_chars(start, at_, value).ec != std::errc()) return false;
        out = value == 0 ? Json(std::uint64_t{0}) : Json(value);
      } else {
        std::uint64_t value = 0;
        if (std::from_chars(start, at_, value).ec != std::errc()) return false;
        out = value;
      }
      return true;
    }
    return floatNumber(std::string_view(start, static_cast<std::size_t>(at_ - start)), out);
  }

  // Read as the full reader's library reads floats: strtod on the literal
  // with the C library's current decimal point. So the two readers agree to
  // the last bit on every platform, and no second float parser is linked in.
  static bool floatNumber(std::string_view literal, Json& out) {
    std::array<char, 64> buffer{};
    if (literal.size() >= buffer.size()) return false;
    std::copy(literal.begin(), literal.end(), buffer.begin());
    const char decimalPoint = *std::localeconv()->decimal_point;
    std::replace(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(literal.size()), '.', decimalPoint);
    char* end = nullptr;
    const double value = std::strtod(buffer.data(), &end);
    if (end != buffer.data() + literal.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
  }

  const char* begin_;
  const char* at_;
  const char* end_;
  const ReadOptions& options_;
  std::vector<bool> namedSeen_;
};

}  // namespace

std::optional<DocumentOffsets> readWellFormedJson(std::string_view text, const ReadOptions& options) {
  return WellFormedReader(text, options).read();
}

}  // namespace qovin::json
