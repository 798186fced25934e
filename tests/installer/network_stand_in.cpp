// Stands in for the network in the setup program's tests: the test build of
// the setup runs this file as its download tool (curl.exe), and the "download"
// is a copy of this file, which the setup then runs as Microsoft's WebView2
// bootstrapper. Each call is appended to the file named by QOVIN_TEST_RECORD
// ("fetch ARGS" or "bootstrapper ARGS"), so the test sees what the setup ran.
//
//   QOVIN_TEST_FETCH=fail         the download fails as curl's does on an HTTP error (22)
//   QOVIN_TEST_BOOTSTRAPPER=fail  the bootstrapper ends with status 1, installing nothing
// Otherwise the bootstrapper installs a runtime the way the real one is
// found: the runtime client's `pv` in the user's EdgeUpdate key.
#include <windows.h>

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

int fetch(const wchar_t* output) {
  if (environment(L"QOVIN_TEST_FETCH") == L"fail") return 22;
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  return CopyFileW(self, output, FALSE) ? 0 : 23;
}

int installRuntime() {
  if (environment(L"QOVIN_TEST_BOOTSTRAPPER") == L"fail") return 1;
  const wchar_t version[] = L"131.0.2903.70";
  return RegSetKeyValueW(HKEY_CURRENT_USER,
                         L"Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}", L"pv",
                         REG_SZ, version, sizeof version) == ERROR_SUCCESS
             ? 0
             : 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring arguments;
  const wchar_t* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    arguments += (i > 1 ? L" " : L"") + std::wstring(argv[i]);
    if (std::wstring(argv[i]) == L"--output" && i + 1 < argc) output = argv[i + 1];
  }
  record((output != nullptr ? L"fetch " : L"bootstrapper ") + arguments);
  return output != nullptr ? fetch(output) : installRuntime();
}
