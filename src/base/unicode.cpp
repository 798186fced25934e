/*
 * Checks and converts whole strings with the help of ICU and the UTF-8 decoder. The name check and
 * both UTF-8 converters share one loop: utf8::next() decodes at pos and moves it on, and kInvalid
 * marks a malformed sequence, which the name check refuses and the converters replace. The name
 * check and the domain conversion reach ICU through icu(), which keeps the loaded function table
 * for later calls.
 */
#include "base/unicode.h"

#include <cstdlib>

#include "base/icu/icu_api.h"
#include "base/utf8.h"

namespace qovin {

// A function-local static is initialised once even when several threads arrive together, so later
// calls only read the stored pointer.
const IcuApi& icu() {
  // Start-up loads ICU before any page can reach these functions (building
  // the app context does), so a failure here is a broken invariant.
  static const IcuApi* const api = [] {
    auto loaded = loadIcu();
    return loaded.ok() ? loaded.value() : nullptr;
  }();
  if (api == nullptr) std::abort();
  return *api;
}

namespace {

// Letter numbers and other numbers count beside decimal digits, so "½" (U+00BD) passes.
bool isAlphanumeric(char32_t cp) {
  const IcuApi& api = icu();
  if (api.hasBinaryProperty(static_cast<UChar32>(cp), UCHAR_ALPHABETIC)) return true;
  const int8_t type = api.charType(static_cast<UChar32>(cp));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

}  // namespace

bool isEventNameText(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t cp = utf8::next(text, pos);
    if (cp == utf8::kInvalid) return false;
    if (cp == '-' || cp == '/' || cp == ':' || cp == '_') continue;
    if (!isAlphanumeric(cp)) return false;
  }
  return true;
}

std::u16string utf8ToUtf16(std::string_view text) {
  std::u16string out;
  // A UTF-8 byte never yields more than one UTF-16 unit (four bytes give a pair), so this is
  // enough room.
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t cp = utf8::next(text, pos);
    if (cp == utf8::kInvalid) cp = utf8::kReplacement;
    // Above the BMP the value splits into a surrogate pair: U+1F600 leaves 0xF600, whose top ten
    // bits give 0xD83D and low ten bits 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (cp >> 10));
      out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string toValidUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t cp = utf8::next(text, pos);
    if (cp == utf8::kInvalid) {
      utf8::append(out, utf8::kReplacement);
    } else {
      out.append(text.substr(start, pos - start));
    }
  }
  return out;
}

std::optional<std::string> domainToAscii(std::string_view domain, bool beStrict) {
  const IcuApi& api = icu();
  // One UTS #46 object per option set, opened once and shared: ICU documents
  // a UIDNA as immutable after opening and usable from several threads.
  struct Mappers {
    UIDNA* lenient;
    UIDNA* strict;
  };
  static const Mappers mappers = [&api] {
    const uint32_t base = UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                          UIDNA_NONTRANSITIONAL_TO_UNICODE;
    UErrorCode lenientStatus = U_ZERO_ERROR;
    UErrorCode strictStatus = U_ZERO_ERROR;
    return Mappers{api.idnaOpenUts46(base, &lenientStatus),
                   api.idnaOpenUts46(base | UIDNA_USE_STD3_RULES, &strictStatus)};
  }();
  const UIDNA* idna = beStrict ? mappers.strict : mappers.lenient;
  if (idna == nullptr) return std::nullopt;

  std::string out(domain.size() * 4 + 64, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Both are set afresh per attempt, because ICU functions return at once when handed a status
    // that already holds a failure, such as the first attempt's overflow.
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = api.idnaNameToAsciiUtf8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                                   out.data(), static_cast<int32_t>(out.size()), &info, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(length) + 1, '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::nullopt;
    // Problems with the domain itself arrive in info.errors while status still reports success, so
    // both need checking.
    uint32_t errors = info.errors;
    // CheckHyphens is off for URLs, but ICU always reports these.
    errors &= ~static_cast<uint32_t>(UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN |
                                     UIDNA_ERROR_HYPHEN_3_4);
    if (!beStrict) {
      errors &= ~static_cast<uint32_t>(UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                                       UIDNA_ERROR_DOMAIN_NAME_TOO_LONG);
    }
    if (errors != 0) return std::nullopt;
    // The buffer is larger than the result and padded with NULs; length cuts it to what ICU wrote.
    out.resize(static_cast<std::size_t>(length));
    return out;
  }
  return std::nullopt;
}

}  // namespace qovin
