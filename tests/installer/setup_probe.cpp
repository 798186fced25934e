// Test only: what a Wine prefix shows programs, read from inside it, for the
// setup tests.
//   setup_probe.exe version
//       the Windows version the system reports ("MAJOR.MINOR.BUILD", from
//       RtlGetVersion, which no compatibility setting of the caller bends), so
//       a test knows which Windows its prefix plays before it relies on it
//   setup_probe.exe ui-language
//       the user's UI language as Windows reports it to programs, in hex
//       ("0804"): the one a setup program picks its texts by
//   setup_probe.exe window SECONDS [ok]
//       waits up to SECONDS for a shown top-level window of another process
//       whose title begins with "QOVIN" (the setup's and its message boxes'
//       captions do), then prints its title and the text of each shown
//       control in it, one per line ("title: …", "text: …", UTF-8); with `ok`
//       it then answers the window as its OK button would, which closes a
//       message box
// Exit status: 0 done, 1 no such window in time, 2 a wrong command line.
#include <windows.h>

#include <cwchar>
#include <string>

namespace {

void writeLine(const std::wstring& line) {
  const std::wstring text = line + L"\n";
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                       nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}

std::wstring windowText(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

BOOL CALLBACK findSetupWindow(HWND window, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  if (windowText(window).rfind(L"QOVIN", 0) != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

BOOL CALLBACK printControl(HWND control, LPARAM) {
  if (!IsWindowVisible(control)) return TRUE;
  const std::wstring text = windowText(control);
  if (!text.empty()) writeLine(L"text: " + text);
  return TRUE;
}

int printVersion() {
  using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
  auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunction>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  if (rtlGetVersion == nullptr || rtlGetVersion(&version) != 0) return 1;
  writeLine(std::to_wstring(version.dwMajorVersion) + L"." + std::to_wstring(version.dwMinorVersion) + L"." +
            std::to_wstring(version.dwBuildNumber));
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 2 && std::wstring(argv[1]) == L"version") return printVersion();
  if (argc == 2 && std::wstring(argv[1]) == L"ui-language") {
    wchar_t text[8];
    swprintf(text, 8, L"%04x", static_cast<unsigned>(GetUserDefaultUILanguage()));
    writeLine(text);
    return 0;
  }
  const bool pressOk = argc == 4 && std::wstring(argv[3]) == L"ok";
  if ((argc != 3 && !pressOk) || std::wstring(argv[1]) != L"window") return 2;
  const int tenths = _wtoi(argv[2]) * 10;
  HWND found = nullptr;
  for (int i = 0; i < tenths && found == nullptr; ++i) {
    EnumWindows(findSetupWindow, reinterpret_cast<LPARAM>(&found));
    if (found == nullptr) Sleep(100);
  }
  if (found == nullptr) return 1;
  // A window just shown may not have its page's controls yet.
  Sleep(500);
  writeLine(L"title: " + windowText(found));
  EnumChildWindows(found, printControl, 0);
  if (pressOk) PostMessageW(found, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return 0;
}
