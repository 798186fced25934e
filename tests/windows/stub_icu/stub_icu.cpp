// A stand-in for the system's icu.dll, for one test only: Wine has no
// icu.dll, so with this copied into the prefix's System32 qovin.exe gets past
// ICU and exercises what comes after it under Wine (window creation, the data
// folder, the WebView2 runtime search and its failure). It implements just
// enough for start-up: ASCII character classes, an always-compiling regex
// that never matches, and lower-casing "IDNA" for ASCII host names.
#include <cctype>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/uregex.h>

namespace {
int dummy = 0;
}

extern "C" {

UBool u_hasBinaryProperty(UChar32 c, UProperty which) {
  return which == UCHAR_ALPHABETIC && c < 128 && std::isalpha(c) != 0;
}

int8_t u_charType(UChar32 c) { return c >= '0' && c <= '9' ? U_DECIMAL_DIGIT_NUMBER : U_OTHER_SYMBOL; }

const char* u_errorName(UErrorCode) { return "U_STUB_ERROR"; }

URegularExpression* uregex_open(const UChar*, int32_t, uint32_t, UParseError*, UErrorCode* status) {
  *status = U_ZERO_ERROR;
  return reinterpret_cast<URegularExpression*>(&dummy);
}

URegularExpression* uregex_clone(const URegularExpression*, UErrorCode* status) {
  *status = U_ZERO_ERROR;
  return reinterpret_cast<URegularExpression*>(&dummy);
}

void uregex_close(URegularExpression*) {}

void uregex_setText(URegularExpression*, const UChar*, int32_t, UErrorCode* status) { *status = U_ZERO_ERROR; }

UBool uregex_find(URegularExpression*, int32_t, UErrorCode* status) {
  *status = U_ZERO_ERROR;
  return 0;
}

UIDNA* uidna_openUTS46(uint32_t, UErrorCode* status) {
  *status = U_ZERO_ERROR;
  return reinterpret_cast<UIDNA*>(&dummy);
}

void uidna_close(UIDNA*) {}

int32_t uidna_nameToASCII_UTF8(const UIDNA*, const char* name, int32_t length, char* dest, int32_t capacity,
                               UIDNAInfo* info, UErrorCode* status) {
  if (length < 0) length = static_cast<int32_t>(std::strlen(name));
  if (info != nullptr) info->errors = 0;
  if (length > capacity) {
    *status = U_BUFFER_OVERFLOW_ERROR;
    return length;
  }
  for (int32_t i = 0; i < length; ++i) dest[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  *status = U_ZERO_ERROR;
  return length;
}

}  // extern "C"
