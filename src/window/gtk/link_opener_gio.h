#pragma once

#include <optional>
#include <string>

#include "window/platform.h"

namespace qovin {

// Linux side of Platform::openLink, through GIO only (no GTK call), so the
// backend can run it on a pool thread.
//
// Without `program` the link goes to the desktop's default handler for its
// URI scheme. With `program` that program is started with the link as its one
// and only argument, looked up in PATH, never through a shell.
//
// Returns nothing once the handler or program was started (it runs on
// detached; its own later failures are not seen). On failure:
// - message: GLib's/GIO's own text (GError message), which for spawn
//   failures already ends in the system's strerror text. When no application
//   handles the link, GIO's text (a bare "Operation not supported") is wrapped
//   as: No application is registered as handling “SCHEME” links (GIO's text).
//   The only other texts of our own are the NUL-byte refusals below and
//   "out of memory" (ENOMEM) should copying the arguments fail.
// - code: the errno value when GLib failed to start a process
//   (G_SPAWN_ERROR: ENOENT = 2 for a program not found, EACCES, ENOEXEC, ...);
//   for any other GError its own code (for G_IO_ERROR a GIOErrorEnum value,
//   e.g. G_IO_ERROR_NOT_SUPPORTED = 15 when nothing handles the scheme). Where
//   that gives no number (a GError code of 0, or a spawn failure such as a
//   failed fork for which GLib keeps no errno) it is kNoErrorNumber, so a
//   failure never reads as "os error 0".
// A link or program containing a NUL byte is refused with EINVAL before GIO
// sees it (C strings would silently cut it short).
// Never throws.
std::optional<OsError> openLinkWithGio(const std::string& link, const std::optional<std::string>& program);

// The code of a failure that carries no usable number of its own.
inline constexpr int kNoErrorNumber = -1;

}  // namespace qovin
