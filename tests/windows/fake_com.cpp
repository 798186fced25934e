/*
 * Turns each call through a fake object's function table into one C++ call that carries the slot
 * number. A thunk per slot packs the raw arguments and hands them to `call`, which answers the
 * three IUnknown slots itself. Other slots must pass the thread check and then the closed check
 * before `onCall` sees them.
 */
#include "fake_com.h"

#include <array>
#include <cwchar>
#include <utility>

#include <gtest/gtest.h>

#include "window/win32/wide_text.h"

namespace qovin::win32::test {
namespace {

template <int N>
HRESULT STDMETHODCALLTYPE thunk(FakeCom* self, void* a, void* b, void* c, void* d, void* e) {
  // A method with fewer than five parameters leaves leftover values in the rest, so a handler may
  // read only the arguments its slot really has.
  void* args[5] = {a, b, c, d, e};
  return self->call(N, args);
}

template <std::size_t... I>
std::array<void*, sizeof...(I)> makeThunks(std::index_sequence<I...>) {
  return {reinterpret_cast<void*>(&thunk<static_cast<int>(I)>)...};
}

void** thunkTable() {
  // One table of slots 0 to 127 serves every object; `self` tells them apart.
  static std::array<void*, 128> table = makeThunks(std::make_index_sequence<128>{});
  return table.data();
}

}  // namespace

FakeCom::FakeCom(std::string objectName, std::vector<std::string>& callLog)
    : vtable(thunkTable()), name(std::move(objectName)), log(callLog) {}

HRESULT FakeCom::call(int slot, void** args) {
  if (freed) {
    ADD_FAILURE() << name << ": slot " << slot << " called after its last reference was released";
    return E_POINTER;
  }
  if (slot == 0) {
    const IID& iid = *static_cast<const IID*>(args[0]);
    void** out = static_cast<void**>(args[1]);
    bool known = IsEqualIID(iid, IID_IUnknown);
    for (const IID& answered : interfaces) known = known || IsEqualIID(iid, answered);
    *out = known ? this : nullptr;
    if (known) ++refs;
    return known ? S_OK : E_NOINTERFACE;
  }
  if (slot == 1) return static_cast<HRESULT>(++refs);
  if (slot == 2) {
    // With `refs` at 1, a Release gives 0 and sets `freed`, so even a later AddRef fails the test
    // above.
    freed = --refs == 0;
    return static_cast<HRESULT>(refs);
  }
  if (GetCurrentThreadId() != thread) {
    log.push_back(name + ": called from another thread");
    return RPC_E_WRONG_THREAD;
  }
  if (closed != nullptr && *closed && !(answersWhileClosed && answersWhileClosed(slot))) {
    return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  }
  return onCall ? onCall(slot, args) : S_OK;
}

std::string narrow(const void* wide) {
  return wide == nullptr ? "<null>" : toUtf8(static_cast<const wchar_t*>(wide));
}

LPWSTR taskString(const std::wstring& text) {
  auto* copy = static_cast<wchar_t*>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  // The extra character is the terminating null.
  std::wmemcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace qovin::win32::test
