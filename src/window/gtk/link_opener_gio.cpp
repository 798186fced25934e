#include "window/gtk/link_opener_gio.h"

#include <gio/gio.h>

#include <cerrno>
#include <memory>
#include <utility>

#include "window/gtk/gobject_holder.h"

namespace qovin {
namespace {

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorHolder = std::unique_ptr<GError, GErrorFree>;

// Receives a GError out-parameter and takes ownership of whatever GLib
// stores there, so no early return can leak it.
class ErrorSlot {
 public:
  ErrorSlot() = default;
  ErrorSlot(const ErrorSlot&) = delete;
  ErrorSlot& operator=(const ErrorSlot&) = delete;
  ~ErrorSlot() {
    if (raw_ != nullptr) g_error_free(raw_);
  }

  GError** out() { return &raw_; }
  ErrorHolder take() { return ErrorHolder{std::exchange(raw_, nullptr)}; }

 private:
  GError* raw_ = nullptr;
};

// GLib turns the errno of a failed fork/exec into a GSpawnError code; this
// undoes that so the page sees the same number as any other OS failure.
int errnoForSpawnError(int code) {
  switch (code) {
    case G_SPAWN_ERROR_ACCES: return EACCES;
    case G_SPAWN_ERROR_PERM: return EPERM;
    case G_SPAWN_ERROR_TOO_BIG: return E2BIG;
    case G_SPAWN_ERROR_NOEXEC: return ENOEXEC;
    case G_SPAWN_ERROR_NAMETOOLONG: return ENAMETOOLONG;
    case G_SPAWN_ERROR_NOENT: return ENOENT;
    case G_SPAWN_ERROR_NOMEM: return ENOMEM;
    case G_SPAWN_ERROR_NOTDIR: return ENOTDIR;
    case G_SPAWN_ERROR_LOOP: return ELOOP;
    case G_SPAWN_ERROR_TXTBUSY: return ETXTBSY;
    case G_SPAWN_ERROR_IO: return EIO;
    case G_SPAWN_ERROR_NFILE: return ENFILE;
    case G_SPAWN_ERROR_MFILE: return EMFILE;
    case G_SPAWN_ERROR_INVAL: return EINVAL;
    case G_SPAWN_ERROR_ISDIR: return EISDIR;
    case G_SPAWN_ERROR_LIBBAD: return ELIBBAD;
    default: return kNoErrorNumber;  // FORK, READ, CHDIR, FAILED: GLib keeps no errno
  }
}

OsError toOsError(const GError* error) {
  if (error == nullptr) return OsError{"unknown GIO failure", kNoErrorNumber};
  OsError result;
  result.message = error->message != nullptr ? error->message : "";
  if (error->domain == G_SPAWN_ERROR) {
    result.code = errnoForSpawnError(error->code);
  } else {
    result.code = error->code != 0 ? error->code : kNoErrorNumber;
  }
  return result;
}

std::optional<OsError> failedOrNothing(bool ok, ErrorSlot& slot) {
  ErrorHolder error = slot.take();
  if (ok) return std::nullopt;
  return toOsError(error.get());
}

// GIO answers a link nothing handles with the bare "Operation not supported"
// of the placeholder file it falls back to; a page author needs to be told
// what was not supported. GIO's text and code are kept.
OsError noHandlerError(const std::string& link, const GError* error) {
  OsError result = toOsError(error);
  const std::unique_ptr<gchar, gtk::GFree> scheme(g_uri_parse_scheme(link.c_str()));
  const std::string what = scheme ? "“" + std::string(scheme.get()) + "” links" : "this link";
  result.message = "No application is registered as handling " + what + " (" + result.message + ")";
  return result;
}

// g_app_info_launch_default_for_uri rather than looking the scheme's handler
// up ourselves: it does that same scheme lookup first, then falls back to the
// content type for schemes a GVfs backend serves, and inside a Flatpak or Snap
// sandbox it goes through the OpenURI portal, where a lookup of our own would
// only see the sandbox's handlers. When nothing handles the link it fails
// with G_IO_ERROR_NOT_SUPPORTED (a handler that was found but could not start
// fails with its spawn error instead). The launch context is null: a launch
// context ties startup notification to a display, which is GTK's business and
// has no place on a worker thread.
// Thread safety: GLib locks its own global data (its documented threading
// guarantee), which covers the desktop-file and mimeapps.list cache; the
// GAppInfo the call builds is local to it, and no main context is touched.
std::optional<OsError> openWithDefaultHandler(const std::string& link) {
  ErrorSlot slot;
  const bool ok = g_app_info_launch_default_for_uri(link.c_str(), nullptr, slot.out()) != FALSE;
  const ErrorHolder error = slot.take();
  if (ok) return std::nullopt;
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_NOT_SUPPORTED)) {
    return noHandlerError(link, error.get());
  }
  return toOsError(error.get());
}

// An argv array, so the link reaches the program as exactly one argument
// whatever quotes, spaces, ';' or '$(...)' it holds; no shell ever parses it.
// Without G_SPAWN_DO_NOT_REAP_CHILD GLib reaps the child itself, so no
// zombie is left and no child watch or main context is needed. Exec failures (not found, not executable) come back
// synchronously from g_spawn_async. The child gets /dev/null as stdin and
// none of our descriptors beyond stdout and stderr (GLib's defaults).
std::optional<OsError> openWithProgram(const std::string& link, const std::string& program) {
  std::string programArg = program;
  std::string linkArg = link;
  char* argv[] = {programArg.data(), linkArg.data(), nullptr};
  ErrorSlot slot;
  const bool ok = g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr,
                                slot.out()) != FALSE;
  return failedOrNothing(ok, slot);
}

bool hasNul(const std::string& text) { return text.find('\0') != std::string::npos; }

}  // namespace

std::optional<OsError> openLinkWithGio(const std::string& link, const std::optional<std::string>& program) {
  try {
    if (hasNul(link)) return OsError{"link contains a NUL byte", EINVAL};
    if (program && hasNul(*program)) return OsError{"program name contains a NUL byte", EINVAL};
    return program ? openWithProgram(link, *program) : openWithDefaultHandler(link);
  } catch (...) {
    // Only the string copies can throw (out of memory).
    return OsError{"out of memory", ENOMEM};
  }
}

}  // namespace qovin
