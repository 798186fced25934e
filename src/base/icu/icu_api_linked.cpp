/*
 * Hands out one table of the linked ICU functions; the initialisers must keep the field order of
 * IcuApi.
 */
#include "base/icu/icu_api.h"

namespace qovin {

Result<const IcuApi*> loadIcu() {
  static const IcuApi api{
      u_hasBinaryProperty, u_charType,       u_errorName,  
      uregex_open,         uregex_clone,     uregex_close,  uregex_setText,
      uregex_find,         uidna_openUTS46,  uidna_close,   uidna_nameToASCII_UTF8,
  };
  return &api;
}

}  // namespace qovin
