/*
 * Turns the written host of a URL into its one canonical spelling, or rejects it. parseHost()
 * picks the route: brackets mean IPv6, opaque syntax only checks and escapes, and everything else
 * is percent-decoded, repaired as UTF-8 and mapped to an ASCII domain. That domain becomes an IPv4
 * address when its last label looks numeric, with no way back to being a domain if the address is
 * malformed. Addresses pass through a binary form and are printed again, so different spellings of
 * one address end up as equal strings.
 */
#include "base/url_host.h"

#include <array>
#include <cstdint>
#include <vector>

#include "base/percent_encoding.h"
#include "base/unicode.h"

namespace qovin {
namespace {

using Ipv6Address = std::array<std::uint16_t, 8>;

// Values of IPv4 parts saturate here: anything above 2^32 fails later anyway,
// and saturating keeps a thousand-digit part from overflowing.
constexpr std::uint64_t kIpv4PartCap = std::uint64_t{1} << 40;

bool isAsciiDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Returns -1 for a non-digit; parseIpv4Number() also uses it for decimal and octal by comparing
// the result with the radix.
int hexDigitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool isForbiddenHostCodePoint(unsigned char c) noexcept {
  using namespace std::string_view_literals;
  // The sv suffix keeps the leading NUL as part of the set; built from a plain char pointer, the
  // view would end there and be empty.
  static constexpr std::string_view kForbidden = "\0\t\n\r #/:<>?@[\\]^|"sv;
  return kForbidden.find(static_cast<char>(c)) != std::string_view::npos;
}

bool isForbiddenDomainCodePoint(unsigned char c) noexcept {
  return isForbiddenHostCodePoint(c) || c < 0x20 || c == '%' || c == 0x7F;
}

// Never returns an empty vector, so callers may use back() unchecked: "" gives one empty part and
// "1.2." gives "1", "2" and "". The parts are views into input, which must outlive them.
std::vector<std::string_view> splitOnDots(std::string_view input) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = input.find('.', start);
    if (dot == std::string_view::npos) {
      parts.push_back(input.substr(start));
      return parts;
    }
    parts.push_back(input.substr(start, dot - start));
    start = dot + 1;
  }
}

// One dot-separated part of an IPv4 address: decimal, "0x" hex or "0" octal.
std::optional<std::uint64_t> parseIpv4Number(std::string_view part) {
  // An empty part fails, but a bare "0x" gives 0 because no digits remain to be read. "0" alone
  // stays decimal, and "08" fails as octal.
  if (part.empty()) return std::nullopt;
  int radix = 10;
  if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
    part.remove_prefix(2);
    radix = 16;
  } else if (part.size() >= 2 && part[0] == '0') {
    part.remove_prefix(1);
    radix = 8;
  }
  std::uint64_t value = 0;
  for (const char c : part) {
    const int digit = hexDigitValue(c);
    if (digit < 0 || digit >= radix) return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(digit);
    if (value > kIpv4PartCap) value = kIpv4PartCap;
  }
  return value;
}

// A domain whose last label is numeric must be an IPv4 address, so that
// "http://0x7f.1/" cannot pass as a domain name.
bool endsInANumber(std::string_view input) {
  std::vector<std::string_view> parts = splitOnDots(input);
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const std::string_view last = parts.back();
  // Digits alone are enough, even when they are no valid number: "09" is bad octal, yet it must
  // send the host to parseIpv4() to be rejected instead of passing as a domain.
  if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) return true;
  return parseIpv4Number(last).has_value();
}

std::optional<std::uint32_t> parseIpv4(std::string_view input) {
  std::vector<std::string_view> parts = splitOnDots(input);
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return std::nullopt;
  std::vector<std::uint64_t> numbers;
  for (const auto part : parts) {
    const auto number = parseIpv4Number(part);
    if (!number) return std::nullopt;
    numbers.push_back(*number);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
    if (numbers[i] > 255) return std::nullopt;
  }
  // The last part fills all the bytes the earlier parts left over.
  const std::uint64_t lastLimit = std::uint64_t{1} << (8 * (5 - numbers.size()));
  // The limit is 2^32 for a single part, 2^24 for the last of two and 256 for the last of four.
  // With the earlier parts at most 255, the sum below always fits in 32 bits.
  if (numbers.back() >= lastLimit) return std::nullopt;
  std::uint64_t address = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) address += numbers[i] << (8 * (3 - i));
  return static_cast<std::uint32_t>(address);
}

std::string serializeIpv4(std::uint32_t address) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    out += std::to_string((address >> shift) & 0xFF);
    if (shift != 0) out += '.';
  }
  return out;
}

// Fills the pieces from the left and remembers in compress where the text after "::" begins; the
// pieces from there on are moved to the right end once their number is known.
std::optional<Ipv6Address> parseIpv6(std::string_view input) {
  Ipv6Address address{};
  std::size_t pieceIndex = 0;
  std::optional<std::size_t> compress;
  std::size_t pointer = 0;
  // Reading past the end gives -1, which no byte can equal, so looking ahead needs no bounds
  // check.
  const auto at = [&](std::size_t i) -> int { return i < input.size() ? static_cast<unsigned char>(input[i]) : -1; };
  if (at(pointer) == ':') {
    if (at(pointer + 1) != ':') return std::nullopt;
    pointer += 2;
    // The index moves on by one, so "::" always stands for at least one zero piece.
    compress = ++pieceIndex;
  }
  while (at(pointer) != -1) {
    // Besides rejecting a ninth piece, this keeps the writes to address within its eight elements.
    if (pieceIndex == 8) return std::nullopt;
    if (at(pointer) == ':') {
      // The colon after a piece is consumed with that piece, so a colon here is the second of a
      // "::", and only one of those is allowed.
      if (compress) return std::nullopt;
      ++pointer;
      compress = ++pieceIndex;
      continue;
    }
    unsigned value = 0;
    std::size_t length = 0;
    while (length < 4 && at(pointer) != -1 && hexDigitValue(static_cast<char>(at(pointer))) >= 0) {
      value = value * 0x10 + static_cast<unsigned>(hexDigitValue(static_cast<char>(at(pointer))));
      ++pointer;
      ++length;
    }
    if (at(pointer) == '.') {
      // An embedded IPv4 address fills the last two pieces.
      if (length == 0) return std::nullopt;
      // The digits were read as hex; go back to read them again as decimal.
      pointer -= length;
      if (pieceIndex > 6) return std::nullopt;
      int numbersSeen = 0;
      while (at(pointer) != -1) {
        if (numbersSeen > 0) {
          if (at(pointer) != '.' || numbersSeen >= 4) return std::nullopt;
          ++pointer;
        }
        if (at(pointer) == -1 || !isAsciiDigit(static_cast<char>(at(pointer)))) return std::nullopt;
        int piece = -1;
        while (at(pointer) != -1 && isAsciiDigit(static_cast<char>(at(pointer)))) {
          const int number = at(pointer) - '0';
          if (piece == -1) {
            piece = number;
          } else if (piece == 0) {
            return std::nullopt;  // no leading zeros
          } else {
            piece = piece * 10 + number;
          }
          if (piece > 255) return std::nullopt;
          ++pointer;
        }
        address[pieceIndex] = static_cast<std::uint16_t>(address[pieceIndex] * 0x100 + piece);
        ++numbersSeen;
        if (numbersSeen == 2 || numbersSeen == 4) ++pieceIndex;
      }
      if (numbersSeen != 4) return std::nullopt;
      break;
    }
    if (at(pointer) == ':') {
      ++pointer;
      // A single trailing colon, as in "1:", is an error; in "1::" the next character is another
      // colon, so it goes on.
      if (at(pointer) == -1) return std::nullopt;
    } else if (at(pointer) != -1) {
      return std::nullopt;
    }
    address[pieceIndex] = static_cast<std::uint16_t>(value);
    ++pieceIndex;
  }
  if (compress) {
    // For "1::2" the pieces start as 1, 0, 2 with compress 2 and pieceIndex 3, so one swap
    // exchanges pieces 2 and 7. Working from the right end keeps the moved pieces in order.
    std::size_t swaps = pieceIndex - *compress;
    pieceIndex = 7;
    while (pieceIndex != 0 && swaps > 0) {
      std::swap(address[pieceIndex], address[*compress + swaps - 1]);
      --pieceIndex;
      --swaps;
    }
  } else if (pieceIndex != 8) {
    return std::nullopt;
  }
  return address;
}

// Lower-case hex without leading zeros; the first longest run of two or more
// zero pieces becomes "::".
std::string serializeIpv6(const Ipv6Address& address) {
  std::optional<std::size_t> compress;
  // Starting at 1 leaves a lone zero piece written as "0", and the strict comparison below keeps
  // the first of equally long runs.
  std::size_t bestLength = 1;
  for (std::size_t i = 0; i < 8;) {
    if (address[i] != 0) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < 8 && address[end] == 0) ++end;
    if (end - i > bestLength) {
      bestLength = end - i;
      compress = i;
    }
    i = end;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "[";
  bool ignoreZero = false;
  for (std::size_t i = 0; i < 8; ++i) {
    if (ignoreZero && address[i] == 0) continue;
    ignoreZero = false;
    if (compress == i) {
      // After an earlier piece one colon is already written, so a second completes the "::".
      out += i == 0 ? "::" : ":";
      ignoreZero = true;
      continue;
    }
    bool started = false;
    for (int shift = 12; shift >= 0; shift -= 4) {
      const unsigned digit = (address[i] >> shift) & 0xFU;
      // The last digit is written even when it is zero, so a zero piece prints as "0".
      if (digit == 0 && !started && shift != 0) continue;
      started = true;
      out += kHex[digit];
    }
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

std::optional<ParsedHost> parseOpaqueHost(std::string_view input) {
  for (const char c : input) {
    if (isForbiddenHostCodePoint(static_cast<unsigned char>(c))) return std::nullopt;
  }
  std::string out;
  appendPercentEncoded(out, input, PercentEncodeSet::C0Control);
  // Braced initialisers are evaluated left to right, so empty() is read before out is moved from.
  return ParsedHost{out.empty() ? Url::HostKind::Empty : Url::HostKind::Opaque, std::move(out)};
}

bool isAscii(std::string_view text) noexcept {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) > 0x7F) return false;
  }
  return true;
}

std::optional<std::string> domainToAsciiForUrl(const std::string& domain) {
  std::optional<std::string> ascii;
  if (isAscii(domain)) {
    // An all-ASCII domain is only lower-cased, "xn--" labels included: that
    // is what the conformance cases expect ("http://a.b.c.XN--pokxncvks/"
    // parses), whereas UTS #46 would decode such a label and reject it when
    // the decoded text is not valid. For every other ASCII label UTS #46
    // without the STD3 rules does exactly this, so ICU is skipped.
    ascii = domain;
    for (char& c : *ascii) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
  } else {
    ascii = domainToAscii(domain, false);
  }
  // UTS #46 can remove characters, so a non-empty input, such as a lone soft hyphen, can end up
  // empty.
  if (!ascii || ascii->empty()) return std::nullopt;
  // Checked on the final text because decoding and mapping can produce forbidden characters:
  // "a%2Fb" arrives here as "a/b" and fails.
  for (const char c : *ascii) {
    if (isForbiddenDomainCodePoint(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return ascii;
}

}  // namespace

std::optional<ParsedHost> parseHost(std::string_view input, HostSyntax syntax) {
  if (!input.empty() && input.front() == '[') {
    if (input.size() < 2 || input.back() != ']') return std::nullopt;
    const auto address = parseIpv6(input.substr(1, input.size() - 2));
    if (!address) return std::nullopt;
    return ParsedHost{Url::HostKind::Ipv6, serializeIpv6(*address)};
  }
  // This comes before the empty check, so an opaque host may be empty while a special one may not.
  if (syntax == HostSyntax::Opaque) return parseOpaqueHost(input);
  if (input.empty()) return std::nullopt;
  const std::string domain = toValidUtf8(percentDecode(input));
  auto ascii = domainToAsciiForUrl(domain);
  if (!ascii) return std::nullopt;
  // Tested after decoding and mapping, so escaped digits count as well: "%31.2" is read as "1.2"
  // and becomes 1.0.0.2.
  if (endsInANumber(*ascii)) {
    const auto address = parseIpv4(*ascii);
    if (!address) return std::nullopt;
    return ParsedHost{Url::HostKind::Ipv4, serializeIpv4(*address)};
  }
  return ParsedHost{Url::HostKind::Domain, std::move(*ascii)};
}

}  // namespace qovin
