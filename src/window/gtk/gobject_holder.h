#pragma once

#include <glib-object.h>

#include <string>
#include <utility>

namespace qovin::gtk {

// Owns one reference to a GObject. Adopting takes over a reference the caller
// already owns (a "transfer full" return value); `retain` adds one.
template <typename T>
class GObjectHolder {
 public:
  GObjectHolder() = default;
  static GObjectHolder adopt(T* object) { return GObjectHolder(object); }
  static GObjectHolder retain(T* object) {
    if (object != nullptr) g_object_ref(object);
    return GObjectHolder(object);
  }

  GObjectHolder(const GObjectHolder&) = delete;
  GObjectHolder& operator=(const GObjectHolder&) = delete;
  GObjectHolder(GObjectHolder&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  GObjectHolder& operator=(GObjectHolder&& other) noexcept {
    if (this != &other) {
      reset();
      object_ = std::exchange(other.object_, nullptr);
    }
    return *this;
  }
  ~GObjectHolder() { reset(); }

  void reset() {
    if (T* object = std::exchange(object_, nullptr)) g_object_unref(object);
  }
  [[nodiscard]] T* get() const noexcept { return object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }

 private:
  explicit GObjectHolder(T* object) : object_(object) {}
  T* object_ = nullptr;
};

// Owns a GError; `out()` is handed to GLib calls that report one.
class GErrorHolder {
 public:
  GErrorHolder() = default;
  GErrorHolder(const GErrorHolder&) = delete;
  GErrorHolder& operator=(const GErrorHolder&) = delete;
  ~GErrorHolder() {
    if (error_ != nullptr) g_error_free(error_);
  }
  GError** out() noexcept { return &error_; }
  explicit operator bool() const noexcept { return error_ != nullptr; }
  [[nodiscard]] std::string message() const { return error_ != nullptr ? error_->message : std::string(); }

 private:
  GError* error_ = nullptr;
};

// Frees a g_malloc'ed string held in a std::unique_ptr<gchar, GFree>.
struct GFree {
  void operator()(gchar* text) const { g_free(text); }
};

// Takes a g_malloc'ed string, returns it as std::string and frees it.
inline std::string takeGString(gchar* text) {
  std::string copy = text != nullptr ? text : "";
  g_free(text);
  return copy;
}

}  // namespace qovin::gtk
