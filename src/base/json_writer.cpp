/*
 * Turns a JSON value into compact text, appending everything to one string. writeJson walks the
 * containers with its own stack and hands each leaf to appendScalar, which picks the writer for
 * its kind. Strings and member names share appendString, so both get the same escaping and UTF-8
 * repair. The walk is a template, so sorted and insertion-ordered values run through the same
 * code.
 */
#include "base/json_writer.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/json_plain_bytes.h"
#include "base/utf8.h"

namespace qovin::json {
namespace {

void appendEscapedByte(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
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

// One pass over `text`: runs of plain bytes and of well-formed UTF-8 are
// copied as they are; strings built from outside data may hold invalid
// UTF-8, and each maximal ill-formed subpart becomes one U+FFFD, as the
// Encoding Standard's decoder (and so a page) would read it.
void appendString(std::string& out, std::string_view text) {
  // Room for the text and its quotes; escapes may need more. `text` must not view `out`, whose
  // buffer can move here.
  out.reserve(out.size() + text.size() + 2);
  out += '"';
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // Bytes from copyFrom up to `at` are accepted but not yet written. For a, line feed, b the scan
  // stops at 1, writes a and the escape, and moves copyFrom to 2; the last append then writes b.
  const char* copyFrom = begin;
  const char* at = begin;
  while (true) {
    at = skipPlainBytes(at, end);
    if (at == end) break;
    const auto byte = static_cast<unsigned char>(*at);
    if (byte < 0x80) {
      out.append(copyFrom, at);
      appendEscapedByte(out, byte);
      copyFrom = ++at;
      continue;
    }
    std::size_t pos = static_cast<std::size_t>(at - begin);
    const bool wellFormed = utf8::next(text, pos) != utf8::kInvalid;
    if (!wellFormed) {
      out.append(copyFrom, at);
      utf8::append(out, utf8::kReplacement);
      copyFrom = begin + pos;
    }
    at = begin + pos;
  }
  out.append(copyFrom, end);
  out += '"';
}

template <typename Number>
void appendNumber(std::string& out, Number value) {
  std::array<char, 32> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  out.append(buffer.data(), ec == std::errc() ? end : buffer.data());
}

void appendFloat(std::string& out, double value) {
  // to_chars would write inf or nan for these, which are not JSON.
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  std::array<char, 32> buffer{};
  // Shortest round-trip form; "100" gets ".0" so it reads back as a float.
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  const std::string_view text(buffer.data(), ec == std::errc() ? static_cast<std::size_t>(end - buffer.data()) : 0);
  out += text;
  // 1e+23 already has an exponent and stays as it is, while -0 becomes -0.0 and so keeps its sign
  // as a float.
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

// Each turn writes the pending value, if there is one, then moves the innermost open container on
// by one element or closes it. [[1],2] pushes two frames, closes the inner one after 1, and the
// outer then writes the comma and 2.
template <typename Json>
void writeJson(std::string& out, const Json& value) {
  struct Frame {
    const Json* container;
    typename Json::const_iterator next;
    bool first;
  };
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
    // Tested before the comma is written, so an empty container closes at once as [] or {}.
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
    // Has to happen before the next turn, whose push_back may reallocate `open` and leave `top`
    // dangling; `pending` points into the value itself and stays valid.
    ++top.next;
  }
}

}  // namespace

std::string toJsonText(const nlohmann::json& value) {
  std::string out;
  writeJson(out, value);
  return out;
}

std::string toOrderedJsonText(const nlohmann::ordered_json& value) {
  std::string out;
  writeJson(out, value);
  return out;
}

void appendJsonText(std::string& out, const nlohmann::ordered_json& value) { writeJson(out, value); }

std::string quoteJsonString(std::string_view text) {
  std::string out;
  appendString(out, text);
  return out;
}

}  // namespace qovin::json
