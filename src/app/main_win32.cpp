// qovin.exe: the Windows entry point. Command-line arguments are ignored.
#include <windows.h>
#include <ole2.h>

#include <string>

#include "app/build_app_context.h"
#include "app/application.h"
#include "base/icu/icu_api.h"
#include "window/win32/dpi.h"
#include "window/win32/webview2/web_view_host.h"
#include "window/win32/win32_platform.h"

namespace {

// A GUI-subsystem process shows no console, but a caller that redirected
// standard error (a test, a script) still receives the report.
void writeToStandardError(const std::string& text) {
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

int failStartup(const qovin::Error& error) {
  writeToStandardError(qovin::fatalReport(error) + "\n");
  return qovin::kExitStartupFailure;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  // No system dialog for a missing disk or file: every start-up failure is
  // reported on standard error and ends with exit status 101.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);

  // The Unicode rules, the URL parser and the link pattern all use ICU, so it
  // is loaded before anything else can need it.
  auto icu = qovin::loadIcu();
  if (!icu.ok()) return failStartup(icu.error());

  auto context = qovin::buildAppContext();
  if (!context.ok()) return failStartup(context.error());

  // Per-monitor DPI awareness is a process setting that must precede the
  // first window, and OleInitialize already creates one (OLE's own hidden
  // window, which would otherwise stay unaware).
  (void)qovin::win32::makeProcessDpiAware();

  // The event loop's thread is a single-threaded apartment with OLE (drag
  // and drop, the taskbar list, WebView2).
  const HRESULT ole = OleInitialize(nullptr);
  if (FAILED(ole)) {
    return failStartup(qovin::win32::engineError("failed to create the event loop: OleInitialize failed", ole));
  }
  auto platform = qovin::win32::Win32Platform::create();
  if (!platform.ok()) return failStartup(platform.error());

  qovin::win32::applyRuntimeInstallMode(context.value().config->bundle.runtimeInstall);

  auto app = qovin::Application::start(*platform.value(), std::move(context).value());
  if (!app.ok()) return failStartup(app.error());
  const int status = app.value()->run();
  // The loop's status ends the process here: pool threads may still be
  // finishing work for windows that are gone, and must not see the
  // application torn down underneath them.
  ExitProcess(static_cast<UINT>(status));
}
