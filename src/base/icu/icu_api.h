#pragma once

// The ICU C functions the core uses, as a table of function pointers. Linux
// fills it from the linked libicu; Windows fills it from the system's icu.dll
// loaded at run time, so a missing DLL is an ordinary start-up error instead
// of a loader dialog.

#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/uregex.h>
#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include "base/result.h"

namespace qovin {

struct IcuApi {
  UBool (*hasBinaryProperty)(UChar32, UProperty);
  int8_t (*charType)(UChar32);
  const char* (*errorName)(UErrorCode);

  URegularExpression* (*regexOpen)(const UChar*, int32_t, uint32_t, UParseError*, UErrorCode*);
  URegularExpression* (*regexClone)(const URegularExpression*, UErrorCode*);
  void (*regexClose)(URegularExpression*);
  void (*regexSetText)(URegularExpression*, const UChar*, int32_t, UErrorCode*);
  UBool (*regexFind)(URegularExpression*, int32_t, UErrorCode*);

  UIDNA* (*idnaOpenUts46)(uint32_t, UErrorCode*);
  void (*idnaClose)(UIDNA*);
  int32_t (*idnaNameToAsciiUtf8)(const UIDNA*, const char*, int32_t, char*, int32_t, UIDNAInfo*,
                                 UErrorCode*);
};

// Provided by exactly one platform file: the linked library on Linux, the
// system DLL on Windows. Loads once; later calls return the same table or the
// same error. Safe to call from any thread.
Result<const IcuApi*> loadIcu();

// The loaded table, for code that can only run after start-up loaded ICU.
const IcuApi& icu();

}  // namespace qovin
