/*
 * Compares the account behind the desktop shell's process with the one behind this process, and
 * starts a program from inside the shell through COM. For the comparison, processUser and
 * tokenUser return a readable account for the message and write the SID that decides the match.
 * The start walks a chain of shell interfaces, each step needing the pointer the previous one
 * delivered, so a single HRESULT carries the first failure to the end. The two entry points share
 * no state.
 */
#include "desktop_user.h"

#include "ascii_text.h"

#include <windows.h>
#include <exdisp.h>
#include <sddl.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>

#include <vector>

namespace qovin::setup {
namespace {

// The account (DOMAIN\name, else the SID) a process token belongs to.
std::optional<std::wstring> tokenUser(HANDLE token, std::wstring* sidText) {
  DWORD size = 0;
  // Called without a buffer, this fails on purpose and only reports the size needed.
  GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  if (size == 0) return std::nullopt;
  std::vector<BYTE> buffer(size);
  if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) return std::nullopt;
  // The SID lies inside `buffer`, so the vector has to outlive the name lookup below.
  PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
  LPWSTR text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return std::nullopt;
  *sidText = text;
  LocalFree(text);
  wchar_t name[256] = {}, domain[256] = {};
  DWORD nameSize = 256, domainSize = 256;
  SID_NAME_USE use;
  if (LookupAccountSidW(nullptr, sid, name, &nameSize, domain, &domainSize, &use)) {
    return std::wstring(domain) + L"\\" + name;
  }
  return *sidText;
}

std::optional<std::wstring> processUser(HANDLE process, std::wstring* sid) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return std::nullopt;
  auto user = tokenUser(token, sid);
  CloseHandle(token);
  return user;
}

template <typename T>
struct Released {
  // Holds one COM reference. out() does not release what is already held, so use it once per
  // object; a copy would release the same reference twice.
  T* pointer = nullptr;
  ~Released() {
    if (pointer != nullptr) pointer->Release();
  }
  T** out() { return &pointer; }
};

}  // namespace

std::optional<std::string> notTheDesktopUser() {
  HWND shell = GetShellWindow();
  DWORD shellProcessId = 0;
  if (shell == nullptr || GetWindowThreadProcessId(shell, &shellProcessId) == 0) return std::nullopt;
  HANDLE shellProcess = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, shellProcessId);
  if (shellProcess == nullptr) return std::nullopt;
  std::wstring shellSid, ownSid;
  const auto shellUser = processUser(shellProcess, &shellSid);
  CloseHandle(shellProcess);
  const auto ownUser = processUser(GetCurrentProcess(), &ownSid);
  // SIDs decide, as names are only for the message. A failed query counts as nothing to report,
  // the same as a match.
  if (!shellUser || !ownUser || shellSid == ownSid) return std::nullopt;
  return "it runs as " + ascii(*ownUser) + ", not as " + ascii(*shellUser) + ", who is signed in";
}

std::optional<std::string> startAsDesktopUser(const std::wstring& program) {
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  std::optional<std::string> problem;
  {
    // Declared in a block of their own so that every interface is released before CoUninitialize
    // runs.
    Released<IShellWindows> windows;
    Released<IDispatch> desktop;
    Released<IServiceProvider> provider;
    Released<IShellBrowser> browser;
    Released<IShellView> view;
    Released<IDispatch> background;
    Released<IShellFolderViewDual> folderView;
    Released<IDispatch> application;
    Released<IShellDispatch2> shellDispatch;
    VARIANT location{};
    VARIANT empty{};
    location.vt = VT_I4;
    location.lVal = CSIDL_DESKTOP;
    long window = 0;
    HRESULT hr = CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_PPV_ARGS(windows.out()));
    if (SUCCEEDED(hr)) {
      hr = windows.pointer->FindWindowSW(&location, &empty, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH, desktop.out());
      // S_FALSE means no desktop window was found, yet it passes SUCCEEDED; without this the next
      // step would call through a null pointer.
      if (hr == S_FALSE) hr = E_NOINTERFACE;
    }
    if (SUCCEEDED(hr)) hr = desktop.pointer->QueryInterface(IID_PPV_ARGS(provider.out()));
    if (SUCCEEDED(hr)) hr = provider.pointer->QueryService(SID_STopLevelBrowser, IID_PPV_ARGS(browser.out()));
    if (SUCCEEDED(hr)) hr = browser.pointer->QueryActiveShellView(view.out());
    if (SUCCEEDED(hr)) hr = view.pointer->GetItemObject(SVGIO_BACKGROUND, IID_PPV_ARGS(background.out()));
    if (SUCCEEDED(hr)) hr = background.pointer->QueryInterface(IID_PPV_ARGS(folderView.out()));
    if (SUCCEEDED(hr)) hr = folderView.pointer->get_Application(application.out());
    if (SUCCEEDED(hr)) hr = application.pointer->QueryInterface(IID_PPV_ARGS(shellDispatch.out()));
    if (SUCCEEDED(hr)) {
      BSTR file = SysAllocString(program.c_str());
      VARIANT none{};
      // The zeroed VARIANTs are VT_EMPTY, which leaves arguments, folder, verb and show state at
      // their defaults.
      hr = shellDispatch.pointer->ShellExecute(file, none, none, none, none);
      SysFreeString(file);
    }
    if (FAILED(hr)) {
      char code[16];
      wsprintfA(code, "0x%08lX", static_cast<unsigned long>(hr));
      problem = std::string("the desktop shell could not start it (") + code + ")";
    }
  }
  // Only a successful CoInitializeEx, S_FALSE included, may be balanced with CoUninitialize.
  if (SUCCEEDED(com)) CoUninitialize();
  return problem;
}

}  // namespace qovin::setup
