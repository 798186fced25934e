#include <windows.h>

#include "base/icu/icu_api.h"

namespace qovin {
namespace {

template <typename Fn>
bool resolve(HMODULE module, const char* name, Fn& slot) {
  slot = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return slot != nullptr;
}

Result<const IcuApi*> loadFromSystem32() {
  // System32 only: a copy beside the executable or on the search path must
  // never stand in for the system's library. Windows 10 1903 and later ship
  // icu.dll there with the C API under unversioned names. Loading it at run
  // time (never through the import table) makes its absence an ordinary
  // start-up error instead of the loader's "DLL not found" dialog.
  HMODULE module = LoadLibraryExW(L"icu.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) {
    return Error("failed to load the system's icu.dll (Windows 10 version 1903 or later is required), error " +
                 std::to_string(GetLastError()));
  }
  static IcuApi api{};
  const bool complete = resolve(module, "u_hasBinaryProperty", api.hasBinaryProperty) &&
                        resolve(module, "u_charType", api.charType) &&
                        resolve(module, "u_errorName", api.errorName) &&
                        resolve(module, "uregex_open", api.regexOpen) &&
                        resolve(module, "uregex_clone", api.regexClone) &&
                        resolve(module, "uregex_close", api.regexClose) &&
                        resolve(module, "uregex_setText", api.regexSetText) &&
                        resolve(module, "uregex_find", api.regexFind) &&
                        resolve(module, "uidna_openUTS46", api.idnaOpenUts46) &&
                        resolve(module, "uidna_close", api.idnaClose) &&
                        resolve(module, "uidna_nameToASCII_UTF8", api.idnaNameToAsciiUtf8);
  if (!complete) return Error("the system's icu.dll lacks a function the program needs");
  // The module stays loaded for the life of the process.
  return &api;
}

}  // namespace

Result<const IcuApi*> loadIcu() {
  // Loaded once; every later call gets the same table or the same error.
  static const Result<const IcuApi*> loaded = loadFromSystem32();
  return loaded;
}

}  // namespace qovin
