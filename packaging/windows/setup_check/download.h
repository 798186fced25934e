#pragma once

#include <optional>
#include <string>

namespace qovin::setup {

// How a download may go: the connection (and each wait for data) within
// `connectSeconds`, the whole download within `totalSeconds`, at most
// `maxBytes` of content.
struct DownloadLimits {
  unsigned long connectSeconds = 30;
  unsigned long totalSeconds = 300;
  unsigned long long maxBytes = 64ull * 1024 * 1024;
};

// Why a download failed, by what the user can do about it.
enum class DownloadFailureKind {
  TimedOut,     // no connection, or no data, within the limits
  NotHttps,     // the address, or a redirect, is not HTTPS
  Unreachable,  // the name did not resolve, no connection to the server or the proxy
  Insecure,     // the TLS connection failed (the server's certificate among others)
  Failed,       // anything else: an HTTP status, a file too large, a write error
};

struct DownloadFailure {
  DownloadFailureKind kind;
  std::string reason;  // plain ASCII, for the setup's details
};

// Fetches `url` into the new file `file` through WinHTTP, with the system's
// proxy settings as Windows' own programs use them (the user's: automatic
// detection, a configuration script, a named proxy with its exceptions;
// else the machine's WinHTTP proxy). HTTPS only, each redirect followed by
// hand and refused unless it is HTTPS too. Nothing on success. The total
// limit is kept by the caller (runWithin): a blocked call cannot be
// interrupted from inside.
std::optional<DownloadFailure> download(const std::wstring& url, const std::wstring& file, const DownloadLimits& limits);

// Runs `download` on a thread of its own and waits at most the total limit;
// past it, answers TimedOut and leaves the thread (the process ends next).
std::optional<DownloadFailure> downloadWithin(const std::wstring& url, const std::wstring& file,
                                              const DownloadLimits& limits);

}  // namespace qovin::setup
