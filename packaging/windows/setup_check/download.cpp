/*
 * Fetches an HTTPS address into a new file with WinHTTP, following redirects itself. Each pass of
 * download's loop checks the current address, finds its proxy, opens a session, connection and
 * request, and has sendAndReceive obtain the status; the pass then ends in a new address, a
 * failure or saveBody. Failures travel up as a kind plus a text, and an empty optional means
 * success. downloadWithin runs all this on a second thread to put a limit on the whole, with a
 * heap-allocated job as the only thing the two threads share.
 */
#include "download.h"

#include "ascii_text.h"

#include <windows.h>
#include <shlwapi.h>
#include <winhttp.h>

#include <memory>
#include <vector>

#include "system_proxy.h"

namespace qovin::setup {
namespace {

// Counts redirects, not requests: with 10, up to 11 requests are sent, and a redirect in answer to
// the eleventh ends the download.
constexpr int kMaxRedirects = 10;

// Lets unique_ptr own a WinHTTP handle; unique_ptr skips the call for a null handle, so a failed
// open needs no cleanup.
struct HandleCloser {
  void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};
using Internet = std::unique_ptr<void, HandleCloser>;

// A failed WinHTTP call, by what the user can do about it.
DownloadFailure callFailure(const char* what, DWORD code) {
  // Codes not listed below keep this kind; the number still reaches the user through the text.
  DownloadFailureKind kind = DownloadFailureKind::Failed;
  switch (code) {
    case ERROR_WINHTTP_TIMEOUT: kind = DownloadFailureKind::TimedOut; break;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case ERROR_WINHTTP_AUTODETECTION_FAILED:
    case ERROR_WINHTTP_UNABLE_TO_DOWNLOAD_SCRIPT:
    case ERROR_WINHTTP_BAD_AUTO_PROXY_SCRIPT: kind = DownloadFailureKind::Unreachable; break;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE: kind = DownloadFailureKind::Insecure; break;
    default: break;
  }
  return {kind, std::string(what) + " (WinHTTP error " + std::to_string(code) + ")"};
}

// As httpsAddress returns it, the host is not empty and pathAndQuery holds at least "/".
struct Address {
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring pathAndQuery;
};

std::optional<Address> httpsAddress(const std::wstring& url) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  // A length of -1 with a null pointer makes WinHttpCrackUrl point into `url` instead of copying.
  // The parts are therefore not null-terminated and must be read by their lengths, while `url` is
  // alive.
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), 0, 0, &parts) || parts.nScheme != INTERNET_SCHEME_HTTPS) return std::nullopt;
  Address address;
  address.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  address.port = parts.nPort;
  address.pathAndQuery.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  // The extra info starts with its own "?", so "/a" and "?b=1" join to "/a?b=1".
  address.pathAndQuery.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (address.pathAndQuery.empty()) address.pathAndQuery = L"/";
  if (address.host.empty()) return std::nullopt;
  return address;
}

// A redirect's Location, made absolute against the address that sent it.
std::wstring resolved(const std::wstring& base, const std::wstring& location) {
  // The size passed in counts the terminator, the one handed back does not. If the result does not
  // fit, the location is returned as it came, and a relative one is then turned down by
  // httpsAddress.
  std::vector<wchar_t> combined(4096);
  DWORD length = static_cast<DWORD>(combined.size());
  if (FAILED(UrlCombineW(base.c_str(), location.c_str(), combined.data(), &length, 0))) return location;
  return std::wstring(combined.data(), length);
}

// Asks twice: first for the size, then for the text. The first size includes the terminator and
// the second does not: for "1024" the first call reports 10 bytes, the vector gets 6 characters,
// and the second call leaves 8 bytes, which make a string of 4.
std::optional<std::wstring> header(HINTERNET request, DWORD which) {
  DWORD bytes = 0;
  WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &bytes, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || bytes == 0) return std::nullopt;
  std::vector<wchar_t> value(bytes / sizeof(wchar_t) + 1);
  if (!WinHttpQueryHeaders(request, which, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &bytes, WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  return std::wstring(value.data(), bytes / sizeof(wchar_t));
}

// Sends the request; a proxy that asks who the user is (407) with Negotiate
// or NTLM gets the signed-in user's own credentials, once.
bool sendAndReceive(HINTERNET request, DWORD& status) {
  // False means that a WinHTTP call failed. A 407 that cannot be answered still returns true, with
  // the status left for the caller to judge.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request, nullptr)) {
      return false;
    }
    DWORD size = sizeof(status);
    if (!WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX,
                             &status, &size, WINHTTP_NO_HEADER_INDEX)) {
      return false;
    }
    // On the second pass every status is final, so a login the proxy has refused is not sent
    // again.
    if (status != HTTP_STATUS_PROXY_AUTH_REQ || attempt > 0) return true;
    DWORD supported = 0, first = 0, target = 0;
    if (!WinHttpQueryAuthSchemes(request, &supported, &first, &target)) return true;
    const DWORD scheme = (supported & WINHTTP_AUTH_SCHEME_NEGOTIATE) != 0 ? WINHTTP_AUTH_SCHEME_NEGOTIATE
                         : (supported & WINHTTP_AUTH_SCHEME_NTLM) != 0    ? WINHTTP_AUTH_SCHEME_NTLM
                                                                           : 0;
    // With null for both name and password, WinHTTP uses the credentials of the account this runs
    // as, as far as the autologon policy set in download permits.
    if (scheme == 0 || !WinHttpSetCredentials(request, WINHTTP_AUTH_TARGET_PROXY, scheme, nullptr, nullptr, nullptr)) {
      return true;
    }
  }
  return true;
}

// Checks the size twice: the declared length turns away a large file before anything is created,
// and the running total covers a missing or wrong header. After a later failure the file is closed
// but not deleted, so a partial one stays on disk.
std::optional<DownloadFailure> saveBody(HINTERNET request, const std::wstring& file, const DownloadLimits& limits) {
  if (const auto length = header(request, WINHTTP_QUERY_CONTENT_LENGTH)) {
    if (_wcstoui64(length->c_str(), nullptr, 10) > limits.maxBytes) {
      return DownloadFailure{DownloadFailureKind::Failed,
                             "the file is larger than " + std::to_string(limits.maxBytes) + " bytes"};
    }
  }
  // CREATE_NEW fails if the name already exists, so no existing file is overwritten; the share
  // mode of 0 keeps others from opening it during the write.
  HANDLE output = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (output == INVALID_HANDLE_VALUE) {
    return DownloadFailure{DownloadFailureKind::Failed,
                           "the file cannot be created (error " + std::to_string(GetLastError()) + ")"};
  }
  std::optional<DownloadFailure> failure;
  unsigned long long total = 0;
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    DWORD read = 0;
    if (!WinHttpReadData(request, buffer.data(), static_cast<DWORD>(buffer.size()), &read)) {
      failure = callFailure("the download broke off", GetLastError());
      break;
    }
    // A successful read of zero bytes marks the end of the body.
    if (read == 0) break;
    total += read;
    // Tested before the write, so the file never grows past maxBytes; a body of exactly maxBytes
    // passes.
    if (total > limits.maxBytes) {
      failure = DownloadFailure{DownloadFailureKind::Failed,
                                "the file is larger than " + std::to_string(limits.maxBytes) + " bytes"};
      break;
    }
    DWORD written = 0;
    if (!WriteFile(output, buffer.data(), read, &written, nullptr) || written != read) {
      failure = DownloadFailure{DownloadFailureKind::Failed,
                                "the file cannot be written (error " + std::to_string(GetLastError()) + ")"};
      break;
    }
  }
  CloseHandle(output);
  return failure;
}

}  // namespace

std::optional<DownloadFailure> download(const std::wstring& url, const std::wstring& file, const DownloadLimits& limits) {
  // For the proxy look-ups; each address then gets a session opened with
  // its own proxy.
  Internet lookups(WinHttpOpen(L"qovin-setup", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                               WINHTTP_NO_PROXY_BYPASS, 0));
  if (!lookups) return callFailure("WinHTTP cannot start", GetLastError());
  // Milliseconds, applied separately to resolving, connecting, sending and receiving. A slow but
  // steady transfer can thus last much longer; only downloadWithin limits the total.
  const int wait = static_cast<int>(limits.connectSeconds * 1000);
  WinHttpSetTimeouts(lookups.get(), wait, wait, wait, wait);
  std::wstring current = url;
  for (int hop = 0; hop <= kMaxRedirects; ++hop) {
    const auto address = httpsAddress(current);
    if (!address) {
      return DownloadFailure{DownloadFailureKind::NotHttps,
                             "the address " + ascii(current) + " is not HTTPS" + (hop > 0 ? " (a redirect)" : "")};
    }
    // Looked up again on each pass, since the proxy can differ from one address to the next. It
    // stays alive for the whole pass because the failure text below describes it.
    SystemProxy proxy(lookups.get(), current);
    const bool named = proxy.info().dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY;
    // Session, connection and request are declared in this order so that they close in reverse,
    // each child before its parent.
    Internet session(WinHttpOpen(L"qovin-setup", named ? WINHTTP_ACCESS_TYPE_NAMED_PROXY : WINHTTP_ACCESS_TYPE_NO_PROXY,
                                 named ? proxy.info().lpszProxy : WINHTTP_NO_PROXY_NAME,
                                 named && proxy.info().lpszProxyBypass != nullptr ? proxy.info().lpszProxyBypass
                                                                                  : WINHTTP_NO_PROXY_BYPASS,
                                 0));
    if (!session) return callFailure("WinHTTP cannot start", GetLastError());
    WinHttpSetTimeouts(session.get(), wait, wait, wait, wait);
    Internet connection(WinHttpConnect(session.get(), address->host.c_str(), address->port, 0));
    if (!connection) return callFailure("no connection", GetLastError());
    Internet request(WinHttpOpenRequest(connection.get(), L"GET", address->pathAndQuery.c_str(), nullptr,
                                        WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE));
    if (!request) return callFailure("no request", GetLastError());
    // Redirects are looked at here, one by one, so none leaves HTTPS.
    DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof(noRedirects));
    // The user's own login for a proxy that asks for one (Negotiate, NTLM).
    DWORD logon = WINHTTP_AUTOLOGON_SECURITY_LEVEL_LOW;
    WinHttpSetOption(request.get(), WINHTTP_OPTION_AUTOLOGON_POLICY, &logon, sizeof(logon));
    DWORD status = 0;
    if (!sendAndReceive(request.get(), status)) {
      return callFailure(("no answer from " + ascii(address->host) + " (" + proxy.describe() + ")").c_str(),
                         GetLastError());
    }
    if (status == 301 || status == 302 || status == 303 || status == 307 || status == 308) {
      const auto location = header(request.get(), WINHTTP_QUERY_LOCATION);
      if (!location) return DownloadFailure{DownloadFailureKind::Failed, "a redirect without an address"};
      // Not checked here: the next pass runs it through httpsAddress before any connection is
      // made.
      current = resolved(current, *location);
      continue;
    }
    if (status == HTTP_STATUS_PROXY_AUTH_REQ) {
      return DownloadFailure{DownloadFailureKind::Unreachable, "the proxy refused the user's login (HTTP 407)"};
    }
    if (status != HTTP_STATUS_OK) {
      return DownloadFailure{DownloadFailureKind::Failed, "the server answered HTTP " + std::to_string(status)};
    }
    return saveBody(request.get(), file, limits);
  }
  // Reached only when every pass, the last one included, ended in a redirect.
  return DownloadFailure{DownloadFailureKind::Failed, "more than " + std::to_string(kMaxRedirects) + " redirects"};
}

namespace {

// Holds its own copies of the strings and limits, because the thread may still be running after
// the caller's arguments are gone. The worker writes `result`, and the waiting side reads it only
// once the thread has ended.
struct DownloadJob {
  std::wstring url;
  std::wstring file;
  DownloadLimits limits;
  std::optional<DownloadFailure> result;
};

DWORD WINAPI runDownload(void* data) {
  auto* job = static_cast<DownloadJob*>(data);
  job->result = download(job->url, job->file, job->limits);
  return 0;
}

}  // namespace

std::optional<DownloadFailure> downloadWithin(const std::wstring& url, const std::wstring& file,
                                              const DownloadLimits& limits) {
  // Owned by the thread past the deadline: it is never freed then, as the
  // process ends right after.
  auto* job = new DownloadJob{url, file, limits, std::nullopt};
  HANDLE thread = CreateThread(nullptr, 0, runDownload, job, 0, nullptr);
  if (thread == nullptr) {
    delete job;
    return DownloadFailure{DownloadFailureKind::Failed, "no thread for the download"};
  }
  // For example, a totalSeconds of 600 waits 600000 ms.
  const DWORD waited = WaitForSingleObject(thread, limits.totalSeconds * 1000);
  // Closing the handle does not stop the thread; it only gives up this side's reference to it.
  CloseHandle(thread);
  // The worker may still be using the job here, so `result` must not be read on this path.
  if (waited != WAIT_OBJECT_0) {
    return DownloadFailure{DownloadFailureKind::TimedOut,
                           "not finished within " + std::to_string(limits.totalSeconds) + " s"};
  }
  // The thread has ended, so its write to `result` is complete and the job can be emptied and
  // deleted without a lock.
  auto result = std::move(job->result);
  delete job;
  return result;
}

}  // namespace qovin::setup
