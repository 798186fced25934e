#pragma once

// COM plumbing for the WebView2 host: a small owning pointer, the IUnknown
// half of our own objects, and a handler object that forwards Invoke to a
// std::function.

#include <atomic>
#include <functional>
#include <utility>

#include <windows.h>
#include <unknwn.h>

namespace qovin::webview2 {

// Owns one reference. Not copyable on purpose: every extra reference is an
// explicit AddRef through `share()`.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) reset(std::exchange(other.ptr_, nullptr));
    return *this;
  }
  ~ComPtr() { reset(); }

  // Takes over a reference the caller already owns.
  static ComPtr adopt(T* ptr) {
    ComPtr result;
    result.ptr_ = ptr;
    return result;
  }
  // Adds a reference to a borrowed pointer.
  static ComPtr retain(T* ptr) {
    if (ptr != nullptr) ptr->AddRef();
    return adopt(ptr);
  }
  [[nodiscard]] ComPtr share() const { return retain(ptr_); }

  void reset(T* ptr = nullptr) {
    if (ptr_ != nullptr) ptr_->Release();
    ptr_ = ptr;
  }
  // For [out] parameters: releases the old value first.
  T** put() {
    reset();
    return &ptr_;
  }
  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }

  // QueryInterface for one of our declarations (each carries its `iid`).
  template <typename U>
  HRESULT queryInterface(ComPtr<U>& out) const {
    if (ptr_ == nullptr) return E_POINTER;
    return ptr_->QueryInterface(U::iid, reinterpret_cast<void**>(out.put()));
  }

 private:
  T* ptr_ = nullptr;
};

// The identifier QueryInterface answers for `Interface`: our declarations
// carry it as `iid`; a system interface specialises this beside its user.
template <typename Interface>
const IID& interfaceId() {
  return Interface::iid;
}

// The IUnknown half of an object of ours that implements one interface:
// counted references, deleted when the last one goes. `Derived` makes this a
// friend so its destructor can stay private.
template <typename Derived, typename Interface>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, interfaceId<Interface>())) {
      *object = static_cast<Interface*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --refs_;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 protected:
  ComObject() = default;
  ~ComObject() = default;

 private:
  std::atomic<ULONG> refs_{1};
};

// A reference-counted handler that implements `Interface` (one method,
// Invoke, with `Args`) by calling `callback`. No exception may cross into the
// engine, so anything thrown becomes E_FAIL.
template <typename Interface, typename... Args>
class CallbackHandler final : public ComObject<CallbackHandler<Interface, Args...>, Interface> {
 public:
  using Callback = std::function<HRESULT(Args...)>;

  static ComPtr<Interface> create(Callback callback) {
    return ComPtr<Interface>::adopt(new CallbackHandler(std::move(callback)));
  }

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    try {
      return callback_ ? callback_(args...) : S_OK;
    } catch (...) {
      return E_FAIL;
    }
  }

 private:
  friend class ComObject<CallbackHandler, Interface>;
  explicit CallbackHandler(Callback callback) : callback_(std::move(callback)) {}
  ~CallbackHandler() = default;

  Callback callback_;
};

}  // namespace qovin::webview2
