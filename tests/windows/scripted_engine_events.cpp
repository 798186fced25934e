// The scripted engine's events (see scripted_engine.h): each is raised to
// every handler registered when it comes, with arguments that answer what
// the runtime's answer (an argument object the host keeps is named as a
// leak); the end of a browser process shared by several engines; a page that
// hangs and the runtime's repeated "unresponsive".
#include <algorithm>
#include <cstdint>

#include "scripted_engine.h"
#include "test_support.h"

namespace qovin::win32::test {
namespace {

using namespace webview2;

// Nothing checks `T` against the interface: each slot's case must name the type its method
// declares for that out-parameter, or the write has the wrong size.
template <typename T>
T* out(void* arg) {
  return static_cast<T*>(arg);
}

// A by-value argument travels in the pointer's own bits, so it is converted back rather than
// dereferenced.
int asInt(void* arg) { return static_cast<int>(reinterpret_cast<std::intptr_t>(arg)); }

// Calls Invoke(sender, args) on every handler of `handlers`; the result is
// the last handler's, E_UNEXPECTED when none is registered.
template <typename Handler, typename Sender, typename Args>
HRESULT raiseTo(const Registrations& handlers, Sender* sender, Args* args) {
  HRESULT result = E_UNEXPECTED;
  for (const ComPtr<IUnknown>& handler : handlers.snapshot()) {
    // A plain cast, with no QueryInterface: `Handler` must be the type the host registered in this
    // list. Results overwrite one another, so E_FAIL followed by S_OK returns S_OK.
    result = static_cast<Handler*>(handler.get())->Invoke(sender, args);
  }
  return result;
}

}  // namespace

HRESULT ScriptedEngine::raiseWindowCloseRequested() {
  if (closeRequest.empty() || closed_) return E_UNEXPECTED;
  return raiseTo<ICoreWebView2WindowCloseRequestedEventHandler>(closeRequest, view.as<ICoreWebView2>(),
                                                                static_cast<IUnknown*>(nullptr));
}

HRESULT ScriptedEngine::postWebMessage(const std::optional<std::wstring>& text, const std::wstring& documentUrl) {
  if (messages.empty() || closed_) return E_UNEXPECTED;
  FakeCom args("web message args", log);
  args.answers(ICoreWebView2WebMessageReceivedEventArgs::iid);
  // `slot` is the method's vtable index. IUnknown's three methods take 0 to 2, so an interface's
  // own methods start at 3, and `a[0]` is the first argument after `this`. The lambda captures
  // locals by reference, so it can answer only while this call runs.
  args.onCall = [&](int slot, void** a) -> HRESULT {
    switch (slot) {
      case 3: *out<LPWSTR>(a[0]) = taskString(documentUrl); return S_OK;
      // The out pointer is nulled before the check, so a failed call leaves the host no stale
      // string.
      case 5:
        *out<LPWSTR>(a[0]) = nullptr;
        if (!text) return E_INVALIDARG;  // the page posted something other than a string
        *out<LPWSTR>(a[0]) = taskString(*text);
        return S_OK;
      default: return E_NOTIMPL;
    }
  };
  const HRESULT hr = raiseTo<ICoreWebView2WebMessageReceivedEventHandler>(
      messages, view.as<ICoreWebView2>(), args.as<ICoreWebView2WebMessageReceivedEventArgs>());
  // One reference is the engine's own. A handler that did AddRef without Release leaves "web
  // message args: 2 references"; one Release too many shows as 0. The count is read here because
  // `args` ends with this function.
  if (args.refs != 1) transientLeaks_.push_back("web message args: " + std::to_string(args.refs) + " references");
  return hr;
}

bool ScriptedEngine::navigate(const std::wstring& url, bool userInitiated) {
  bool cancelled = false;
  // The identifier is taken even when the navigation is cancelled or nobody listens: if the first
  // is 1 and gets cancelled, the next is still 2.
  const std::uint64_t id = ++lastNavigationId_;
  if (!navigation.empty()) {
    FakeCom args("navigation args", log);
    args.answers(ICoreWebView2NavigationStartingEventArgs::iid);
    args.onCall = [&](int slot, void** a) -> HRESULT {
      switch (slot) {
        case 3: *out<LPWSTR>(a[0]) = taskString(url); return S_OK;
        case 4: *out<BOOL>(a[0]) = userInitiated ? TRUE : FALSE; return S_OK;
        // Cancelling sticks: once one handler has passed TRUE, a later FALSE, from it or another
        // handler, does not revive the navigation.
        case 8: cancelled = cancelled || asInt(a[0]) != 0; return S_OK;
        case 9: *out<UINT64>(a[0]) = id; return S_OK;
        default: return E_NOTIMPL;
      }
    };
    (void)raiseTo<ICoreWebView2NavigationStartingEventHandler>(navigation, view.as<ICoreWebView2>(),
                                                               args.as<ICoreWebView2NavigationStartingEventArgs>());
    if (args.refs != 1) transientLeaks_.push_back("navigation args: " + std::to_string(args.refs) + " references");
  }
  // `source` changes only after every handler has returned, so during the event it still holds the
  // previous URL.
  if (!cancelled) source = url;
  return !cancelled;
}

HRESULT ScriptedEngine::completeNavigation(bool success, WebErrorStatus status, std::optional<int> httpStatus) {
  if (navigationCompleted.empty() || closed_) return E_UNEXPECTED;
  FakeCom args("navigation completed args", log);
  args.answers(ICoreWebView2NavigationCompletedEventArgs::iid);
  // The newer interface is declared only when there is a status to give. A value of 0 still
  // declares it; only `nullopt` leaves the older arguments alone.
  if (httpStatus) args.answers(ICoreWebView2NavigationCompletedEventArgs2::iid);
  args.onCall = [&](int slot, void** a) -> HRESULT {
    switch (slot) {
      case 3: *out<BOOL>(a[0]) = success ? TRUE : FALSE; return S_OK;
      // On success the passed `status` is ignored and kWebErrorUnknown is answered.
      case 4: *out<WebErrorStatus>(a[0]) = success ? kWebErrorUnknown : status; return S_OK;
      case 5: *out<UINT64>(a[0]) = lastNavigationId_; return S_OK;
      case 6:
        if (!httpStatus) return E_NOTIMPL;
        *out<int>(a[0]) = *httpStatus;
        return S_OK;
      default: return E_NOTIMPL;
    }
  };
  const HRESULT hr = raiseTo<ICoreWebView2NavigationCompletedEventHandler>(
      navigationCompleted, view.as<ICoreWebView2>(), args.as<ICoreWebView2NavigationCompletedEventArgs>());
  if (args.refs != 1) transientLeaks_.push_back("navigation completed args: " + std::to_string(args.refs) + " references");
  return hr;
}

HRESULT ScriptedEngine::raiseProcessFailed(ProcessFailedKind kind) {
  if (closed_) return E_UNEXPECTED;
  return invokeProcessFailed(kind);
}

// Leaves out the `closed_` test on purpose of its callers: `raiseBrowserProcessExited` comes here
// after `loseProcess` has already set that flag, and a test here would swallow its notification.
HRESULT ScriptedEngine::invokeProcessFailed(ProcessFailedKind kind) {
  if (processFailed.empty()) return E_UNEXPECTED;
  FakeCom args("process failed args", log);
  args.answers(ICoreWebView2ProcessFailedEventArgs::iid);
  args.onCall = [&](int slot, void** a) -> HRESULT {
    if (slot != 3) return E_NOTIMPL;
    *out<ProcessFailedKind>(a[0]) = kind;
    return S_OK;
  };
  const HRESULT hr = raiseTo<ICoreWebView2ProcessFailedEventHandler>(processFailed, view.as<ICoreWebView2>(),
                                                                      args.as<ICoreWebView2ProcessFailedEventArgs>());
  if (args.refs != 1) transientLeaks_.push_back("process failed args: " + std::to_string(args.refs) + " references");
  return hr;
}

// Both engines end up holding one list, so a third can be joined through either. Only `second`
// itself moves: engines joined to it earlier stay on its old list.
void ScriptedEngine::shareBrowserProcess(ScriptedEngine& first, ScriptedEngine& second) {
  first.process_->push_back(&second);
  second.process_ = first.process_;
}

void ScriptedEngine::loseProcess() {
  // The objects move to their closed state before anyone hears of it, so
  // whatever the host calls from the notification already fails.
  log.push_back("browser process exited");
  gone_ = true;
  closed_ = true;
  hung_ = false;
  heldScripts_.clear();
  completions.stopRepeating();
  completions.clear();
  // Windows already destroyed, for instance along with their parent, are skipped.
  for (HWND child : childWindows) {
    if (IsWindow(child)) DestroyWindow(child);
  }
  childWindows.clear();
}

HRESULT ScriptedEngine::raiseBrowserProcessExited() {
  if (gone_) return E_UNEXPECTED;
  // A copy: a handler may end an engine of the process (and its window).
  const std::vector<ScriptedEngine*> engines = *process_;
  // Three separate passes: every engine is dead before the first handler runs, so a handler of one
  // window cannot reach a sibling that still works. The exits are posted last, because
  // `loseProcess` clears the queue and a handler that pumps messages must not meet them early.
  for (ScriptedEngine* each : engines) each->loseProcess();
  HRESULT own = S_OK;
  for (ScriptedEngine* each : engines) {
    // Before the controller exists there is no view to hear of it.
    const HRESULT hr = each->processFailed.empty() ? S_OK : each->invokeProcessFailed(kBrowserProcessExited);
    if (each == this) own = hr;
  }
  for (ScriptedEngine* each : engines) each->raiseExitLater(each->exitRounds);
  return own;
}

void ScriptedEngine::raiseExitLater(int rounds) {
  // Each round posts the next, letting other queued messages run between. With `rounds` 3, the
  // first two messages only repost and the third raises the event; 1 or less raises it at the
  // first.
  completions.post([this, rounds] {
    if (rounds > 1) {
      raiseExitLater(rounds - 1);
      return;
    }
    // Set before the handlers run, and also when none is registered.
    exitRaised_ = true;
    log.push_back("browser process exit raised");
    (void)raiseTo<ICoreWebView2BrowserProcessExitedEventHandler>(
        browserExited, environment.as<ICoreWebView2Environment>(),
        static_cast<ICoreWebView2BrowserProcessExitedEventArgs*>(nullptr));
  });
}

void ScriptedEngine::hangPage() {
  hung_ = true;
  const auto report = [this] {
    if (!hung_ || closed_) return;
    // Counts the report even when no handler hears it. With an interval of 3000 ms, a page that
    // answers after 7 seconds leaves 2.
    ++unresponsiveReports_;
    (void)invokeProcessFailed(kRenderProcessUnresponsive);
  };
  completions.repeat(unresponsiveEvery, report);
}

void ScriptedEngine::pageAnswers() {
  hung_ = false;
  completions.stopRepeating();
  // The list is emptied before posting, and the completions keep their order. They are posted
  // rather than run here, so the host still receives them from its message loop.
  for (auto& held : std::exchange(heldScripts_, {})) completions.post(std::move(held));
}

}  // namespace qovin::win32::test
