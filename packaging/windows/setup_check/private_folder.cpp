/*
 * Creates a folder whose access list is fixed at the moment of creation. The process token is read
 * first, because the user's SID and elevation decide who is listed; the list is then written as
 * SDDL text, converted to a security descriptor and handed to CreateDirectoryW. Failures come back
 * as text with the system's error code.
 */
#include "private_folder.h"

#include <windows.h>
#include <sddl.h>

#include <memory>
#include <vector>

namespace qovin::setup {
namespace {

struct LocalFreeDeleter {
  void operator()(void* memory) const { LocalFree(memory); }
};

std::string failure(const char* what, DWORD code) { return std::string(what) + " (error " + std::to_string(code) + ")"; }

struct TokenFacts {
  std::wstring userSid;
  bool elevated = false;
};

std::optional<TokenFacts> currentToken() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return std::nullopt;
  TokenFacts facts;
  DWORD size = 0;
  // Called without a buffer, this fails by design and only reports the size needed, as a SID's
  // length varies.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  std::vector<BYTE> user(size);
  TOKEN_ELEVATION elevation{};
  DWORD elevationSize = sizeof(elevation);
  LPWSTR sid = nullptr;
  const bool read = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size) &&
                    ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &sid);
  if (read) {
    facts.userSid = sid;
    LocalFree(sid);
  }
  facts.elevated = GetTokenInformation(token, TokenElevation, &elevation, elevationSize, &elevationSize) &&
                   elevation.TokenIsElevated != 0;
  CloseHandle(token);
  if (!read) return std::nullopt;
  return facts;
}

}  // namespace

std::optional<std::string> createPrivateFolder(const std::wstring& path) {
  const auto token = currentToken();
  if (!token) return failure("the user's identity cannot be read", GetLastError());
  // Protected (P): nothing inherited from the parent, such as a temporary
  // folder that others may write. Full access for SYSTEM and the
  // administrators, and for the user unless elevated.
  std::wstring descriptor = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)";
  // An elevated process leaves its user out, since that user's unelevated programs carry the same
  // SID and could otherwise write here. OICI passes each entry on to files and subfolders made
  // inside.
  if (!token->elevated) descriptor += L"(A;OICI;FA;;;" + token->userSid + L")";
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(descriptor.c_str(), SDDL_REVISION_1, &raw, nullptr)) {
    return failure("the folder's permissions cannot be made", GetLastError());
  }
  std::unique_ptr<void, LocalFreeDeleter> held(raw);
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), raw, FALSE};
  if (!CreateDirectoryW(path.c_str(), &attributes)) {
    const DWORD code = GetLastError();
    // CreateDirectoryW leaves an existing folder's permissions as they were, so it cannot count as
    // private.
    if (code == ERROR_ALREADY_EXISTS) return std::string("the folder already exists");
    return failure("the folder cannot be created", code);
  }
  return std::nullopt;
}

}  // namespace qovin::setup
