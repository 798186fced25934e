#include "base/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/utf8.h"

namespace qovin::json {
namespace {

void appendEscaped(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  std::size_t plainFrom = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(text.substr(plainFrom, i - plainFrom));
    plainFrom = i + 1;
    switch (byte) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: {
        const char escape[] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
        out.append(escape, sizeof escape);
      }
    }
  }
  out.append(text.substr(plainFrom));
  out += '"';
}

// Strings built from outside data may hold invalid UTF-8; the text must not.
// Each maximal ill-formed subpart becomes one U+FFFD, as the Encoding
// Standard's decoder (and so a page) would read it.
void appendString(std::string& out, std::string_view text) {
  if (utf8::isValid(text)) {
    appendEscaped(out, text);
    return;
  }
  std::string repaired;
  repaired.reserve(text.size() + 8);
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    if (utf8::next(text, pos) == utf8::kInvalid) {
      utf8::append(repaired, utf8::kReplacement);
    } else {
      repaired.append(text.substr(start, pos - start));
    }
  }
  appendEscaped(out, repaired);
}

template <typename Number>
void appendNumber(std::string& out, Number value) {
  std::array<char, 32> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), ec == std::errc() ? end : buffer.data());
}

void appendFloat(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  std::array<char, 32> buffer{};
  // Shortest round-trip form; "100" gets ".0" so it reads back as a float.
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  const std::string_view text(buffer.data(), ec == std::errc() ? static_cast<std::size_t>(end - buffer.data()) : 0);
  out += text;
  if (text.find_first_of(".e") == std::string_view::npos) out += ".0";
}

template <typename Json>
void appendScalar(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::boolean:
      out += value.template get<bool>() ? "true" : "false";
      break;
    case Json::value_t::number_integer:
      appendNumber(out, value.template get<std::int64_t>());
      break;
    case Json::value_t::number_unsigned:
      appendNumber(out, value.template get<std::uint64_t>());
      break;
    case Json::value_t::number_float:
      appendFloat(out, value.template get<double>());
      break;
    case Json::value_t::string:
      appendString(out, value.template get_ref<const std::string&>());
      break;
    default:
      // null, and the binary and discarded kinds that JSON cannot express.
      out += "null";
      break;
  }
}

template <typename Json>
std::string writeJson(const Json& value) {
  struct Frame {
    const Json* container;
    typename Json::const_iterator next;
    bool first;
  };
  std::string out;
  std::vector<Frame> open;
  const Json* pending = &value;
  while (true) {
    if (pending != nullptr) {
      if (pending->is_array() || pending->is_object()) {
        out += pending->is_array() ? '[' : '{';
        open.push_back(Frame{pending, pending->cbegin(), true});
      } else {
        appendScalar(out, *pending);
      }
      pending = nullptr;
    }
    if (open.empty()) break;
    Frame& top = open.back();
    const bool isArray = top.container->is_array();
    if (top.next == top.container->cend()) {
      out += isArray ? ']' : '}';
      open.pop_back();
      continue;
    }
    if (!top.first) out += ',';
    top.first = false;
    if (!isArray) {
      appendString(out, top.next.key());
      out += ':';
    }
    pending = &*top.next;
    ++top.next;
  }
  return out;
}

}  // namespace

std::string toJsonText(const nlohmann::json& value) { return writeJson(value); }

std::string toOrderedJsonText(const nlohmann::ordered_json& value) { return writeJson(value); }

std::string quoteJsonString(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  appendString(out, text);
  return out;
}

}  // namespace qovin::json
