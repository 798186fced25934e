#pragma once

// A COM object for tests whose every vtable slot lands in one function that
// gets the slot number and the raw arguments. With it a test plays the
// WebView2 engine behind our own declarations: it sees which slot each call
// of the host reaches, with what, and answers as the engine would. (x64
// passes the first four arguments in registers and the rest on the stack, so
// one thunk signature serves every method the host calls.)

#include <windows.h>
#include <unknwn.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qovin::win32::test {

struct FakeCom {
  using Handler = std::function<HRESULT(int slot, void** args)>;

  FakeCom(std::string name, std::vector<std::string>& log);
  FakeCom(const FakeCom&) = delete;
  FakeCom& operator=(const FakeCom&) = delete;

  template <typename Interface>
  Interface* as() {
    return reinterpret_cast<Interface*>(this);
  }
  // QueryInterface answers IUnknown and these IIDs with this same object.
  void answers(const IID& iid) { interfaces.push_back(iid); }

  HRESULT call(int slot, void** args);

  void** vtable;  // must stay the first member
  std::string name;
  std::vector<std::string>& log;
  std::vector<IID> interfaces;
  Handler onCall;  // slots 3 and up; S_OK when unset
  // Counted, never deleting: the test owns the object. When the count
  // reaches zero the object counts as freed, and every later call through
  // it fails the test as the use after free it would be.
  ULONG refs = 1;
  bool freed = false;
  // Like the runtime's objects, it answers only on the thread that made it
  // (others get RPC_E_WRONG_THREAD, IUnknown aside), and once `closed`
  // points to true it answers HRESULT_FROM_WIN32(ERROR_INVALID_STATE), but
  // for the slots `answersWhileClosed` names.
  DWORD thread = GetCurrentThreadId();
  const bool* closed = nullptr;
  std::function<bool(int slot)> answersWhileClosed;
};

// Text of a wide string argument.
std::string narrow(const void* wide);

// A CoTaskMemAlloc copy, as the engine hands out strings.
LPWSTR taskString(const std::wstring& text);

}  // namespace qovin::win32::test
