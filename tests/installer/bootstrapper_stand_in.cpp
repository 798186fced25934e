// Stands in for Microsoft's WebView2 bootstrapper in the setup program's
// tests: the tests' server (download_server.py) hands out copies of this file
// (signed by the test signer, by others, or not at all; see
// test_signing.sh), and the test build of the setup runs the one it
// downloaded. Each run appends "bootstrapper ARGS", then the permissions of
// the folder it runs from, to the file named by QOVIN_TEST_RECORD, so the
// test sees what the setup ran.
//
//   QOVIN_TEST_BOOTSTRAPPER=fail  the bootstrapper ends with status 1, installing nothing
// Otherwise it installs a runtime the way the real one is found: the
// runtime client's `pv` in the user's EdgeUpdate key, or in the machine's
// with QOVIN_TEST_BOOTSTRAPPER=per-machine (what it does elevated).
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <string>

namespace {

std::wstring environment(const wchar_t* name) {
  wchar_t value[1024];
  const DWORD length = GetEnvironmentVariableW(name, value, 1024);
  return length > 0 && length < 1024 ? std::wstring(value, length) : std::wstring();
}

void record(const std::wstring& line) {
  const std::wstring path = environment(L"QOVIN_TEST_RECORD");
  if (path.empty()) return;
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string text(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, line.c_str(), -1, text.data(), bytes, nullptr, nullptr);
  text.back() = '\n';
  if (FILE* file = _wfopen(path.c_str(), L"ab")) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
  }
}

// The permissions of the folder this program runs from, in SDDL.
std::wstring ownFolderPermissions() {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring folder = self;
  folder.resize(folder.find_last_of(L'\\'));
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                            nullptr, &descriptor) != ERROR_SUCCESS) {
    return L"(unreadable)";
  }
  LPWSTR text = nullptr;
  std::wstring result = L"(unreadable)";
  if (ConvertSecurityDescriptorToStringSecurityDescriptorW(descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                           &text, nullptr)) {
    result = text;
    LocalFree(text);
  }
  LocalFree(descriptor);
  return result;
}

int installRuntime() {
  record(L"bootstrapper folder " + ownFolderPermissions());
  const std::wstring mode = environment(L"QOVIN_TEST_BOOTSTRAPPER");
  if (mode == L"fail") return 1;
  const wchar_t version[] = L"131.0.2903.70";
  const bool perMachine = mode == L"per-machine";
  return RegSetKeyValueW(perMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                         perMachine
                             ? L"SOFTWARE\\WOW6432Node\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
                             : L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
                         L"pv", REG_SZ, version, sizeof version) == ERROR_SUCCESS
             ? 0
             : 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring arguments;
  for (int i = 1; i < argc; ++i) arguments += (i > 1 ? L" " : L"") + std::wstring(argv[i]);
  record(L"bootstrapper " + arguments);
  return installRuntime();
}
