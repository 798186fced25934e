// The scripted engine's navigation ends and process failures (see
// scripted_engine.h): each event's arguments answer what the runtime's answer,
// and an argument object the host keeps is named as a leak.
#include <cstdint>

#include "scripted_engine.h"
#include "test_support.h"

namespace qovin::win32::test {
namespace {

using namespace webview2;

template <typename T>
T* out(void* arg) {
  return static_cast<T*>(arg);
}

}  // namespace

HRESULT ScriptedEngine::completeNavigation(bool success, WebErrorStatus status, std::optional<int> httpStatus) {
  auto* handler = static_cast<ICoreWebView2NavigationCompletedEventHandler*>(navigationCompleted.get());
  if (handler == nullptr || closed_) return E_UNEXPECTED;
  FakeCom args("navigation completed args", log);
  args.answers(ICoreWebView2NavigationCompletedEventArgs::iid);
  if (httpStatus) args.answers(ICoreWebView2NavigationCompletedEventArgs2::iid);
  args.onCall = [&](int slot, void** a) -> HRESULT {
    switch (slot) {
      case 3: *out<BOOL>(a[0]) = success ? TRUE : FALSE; return S_OK;
      case 4: *out<WebErrorStatus>(a[0]) = success ? kWebErrorUnknown : status; return S_OK;
      case 5: *out<UINT64>(a[0]) = lastNavigationId_; return S_OK;
      case 6:
        if (!httpStatus) return E_NOTIMPL;
        *out<int>(a[0]) = *httpStatus;
        return S_OK;
      default: return E_NOTIMPL;
    }
  };
  const HRESULT hr =
      handler->Invoke(view.as<ICoreWebView2>(), args.as<ICoreWebView2NavigationCompletedEventArgs>());
  if (args.refs != 1) transientLeaks_.push_back("navigation completed args: " + std::to_string(args.refs) + " references");
  return hr;
}

HRESULT ScriptedEngine::raiseProcessFailed(ProcessFailedKind kind) {
  if (closed_) return E_UNEXPECTED;
  return invokeProcessFailed(kind);
}

HRESULT ScriptedEngine::raiseBrowserProcessExited() {
  if (processFailed.get() == nullptr || closed_) return E_UNEXPECTED;
  log.push_back("browser process exited");
  // The view moves to its closed state before the host hears of it, so
  // whatever the host calls from the notification already fails.
  gone_ = true;
  closed_ = true;
  completions.clear();
  for (HWND child : childWindows) {
    if (IsWindow(child)) DestroyWindow(child);
  }
  childWindows.clear();
  return invokeProcessFailed(kBrowserProcessExited);
}

HRESULT ScriptedEngine::invokeProcessFailed(ProcessFailedKind kind) {
  auto* handler = static_cast<ICoreWebView2ProcessFailedEventHandler*>(processFailed.get());
  if (handler == nullptr) return E_UNEXPECTED;
  FakeCom args("process failed args", log);
  args.answers(ICoreWebView2ProcessFailedEventArgs::iid);
  args.onCall = [&](int slot, void** a) -> HRESULT {
    if (slot != 3) return E_NOTIMPL;
    *out<ProcessFailedKind>(a[0]) = kind;
    return S_OK;
  };
  const HRESULT hr = handler->Invoke(view.as<ICoreWebView2>(), args.as<ICoreWebView2ProcessFailedEventArgs>());
  if (args.refs != 1) transientLeaks_.push_back("process failed args: " + std::to_string(args.refs) + " references");
  return hr;
}

}  // namespace qovin::win32::test
