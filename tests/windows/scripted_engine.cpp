/*
 * Plays the WebView2 runtime for the host's tests: fake COM objects pass each call, by its method
 * slot, to a lambda that logs it, stores a handler or returns a planned result. The host gets the
 * environment from `factory()`, then the controller from the environment and the view from the
 * controller. Asynchronous answers wait in the `PostedWork` queue and arrive only while the
 * creating thread pumps messages. `closed_` marks a closed controller and `gone_` an ended browser
 * process; together they decide which calls still work and who releases the handlers. `leaks()`
 * then reports handlers and references the host failed to give back.
 */
#include "scripted_engine.h"

#include <algorithm>
#include <cstdint>

#include "test_support.h"

#include "fake/script_guard.h"

#include "base/url.h"

namespace qovin::win32::test {
namespace {

// What the page at `address` runs of `script`, as an engine would: a script
// with the host's test of `location.origin` or `location.href` runs (its body)
// only where the test holds; any other script runs as it is.
std::optional<std::string> runsIn(const std::string& script, const std::string& address) {
  // A script whose guard cannot be read counts as not running at all, whereas a readable script
  // without a guard comes back with an empty property and runs anywhere.
  auto guard = fake::readScriptGuard(script);
  if (!guard) return std::nullopt;
  if (guard->property.empty()) return std::move(guard->body);
  const auto url = qovin::Url::parse(address);
  if (!url || (guard->property != "origin" && guard->property != "href")) return std::nullopt;
  // The value must match exactly. An `origin` test holds on any page of the same origin, whatever
  // its path, while an `href` test holds for one full address only.
  if ((guard->property == "origin" ? url->origin() : url->href()) != guard->value) return std::nullopt;
  return std::move(guard->body);
}


using namespace webview2;

// Sent once for each queued piece of work, in the range Windows reserves for an application's
// private messages.
constexpr UINT kMsgRunPosted = WM_APP + 40;
constexpr UINT_PTR kRepeatTimer = 1;
constexpr const wchar_t* kPostedWorkClass = L"Scripted engine completions";
constexpr const wchar_t* kChildClass = L"Scripted engine page window";

// Reads an argument word as a typed pointer. It serves for out parameters and also for structures
// and interfaces passed in by address; nothing checks the type, so `T` must match the method's
// signature at that position.
template <typename T>
T* out(void* arg) {
  return static_cast<T*>(arg);
}

// A 32-bit argument arrives in a pointer-sized word whose upper half is not defined, so the cast
// to int keeps just the lower half.
int asInt(void* arg) { return static_cast<int>(reinterpret_cast<std::intptr_t>(arg)); }

// The engine's page windows revoke their drop target when they go, as the
// runtime's do.
LRESULT CALLBACK childProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  // The result is ignored because some page windows are created without a drop target, and
  // revoking then simply fails.
  if (message == WM_DESTROY) (void)RevokeDragDrop(hwnd);
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Window classes belong to the process, not to an engine, so each engine that is built registers
// the same names again.
void registerClass(const wchar_t* name, WNDPROC procedure) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = name;
  RegisterClassExW(&windowClass);  // a second registration fails harmlessly
}

// Holds a completion handler until its answer is posted and delivered.
template <typename Handler, typename... Args>
void completeLater(PostedWork& work, void* handler, Args... args) {
  // std::function needs a callable that can be copied. The shared_ptr allows that while all copies
  // share one COM reference, which is released when the last copy goes.
  auto held = std::make_shared<ComPtr<Handler>>(ComPtr<Handler>::retain(static_cast<Handler*>(handler)));
  // The arguments are copied, but a pointer among them still refers to the original data. The
  // callers here pass string literals or an interface of the engine itself, which are still there
  // at delivery.
  work.post([held, args...] { (*held)->Invoke(args...); });
}

}  // namespace

// Creates a message-only window: it is never shown, yet it receives posted messages and timers
// through the creating thread's message loop. `this` is stored after creation, so messages sent
// during creation find no object and get the default handling.
PostedWork::PostedWork() {
  registerClass(kPostedWorkClass, &PostedWork::procedure);
  window_ = CreateWindowExW(0, kPostedWorkClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

// The pointer is cleared before the window is destroyed, so a message handled during destruction
// cannot reach an object that is going away. DestroyWindow works only on the thread that created
// the window.
PostedWork::~PostedWork() {
  KillTimer(window_, kRepeatTimer);
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

// Queues the work before posting, so the message finds something to run. Each message runs one
// item, which lets other messages of the thread come in between. The queue has no lock, so this
// belongs on the window's own thread.
void PostedWork::post(std::function<void()> work) {
  queue_.push_back(std::move(work));
  PostMessageW(window_, kMsgRunPosted, 0, 0);
}

// The messages already posted stay in the thread's queue. They find the queue empty and do
// nothing, or they run work posted after the clear, which still runs in its own order.
void PostedWork::clear() {
  // Moved out first: what the queue held may post again as it is released.
  std::deque<std::function<void()>> dropped;
  dropped.swap(queue_);
}

// One timer id serves all repeated work, so a second call replaces both the work and the interval
// of the first.
void PostedWork::repeat(UINT interval, std::function<void()> work) {
  repeated_ = std::move(work);
  SetTimer(window_, kRepeatTimer, interval, nullptr);
}

// KillTimer does not take back a WM_TIMER that is already posted. Emptying `repeated_` makes such
// a late message do nothing, because `procedure` checks it.
void PostedWork::stopRepeating() {
  KillTimer(window_, kRepeatTimer);
  repeated_ = nullptr;
}

void PostedWork::runOne() {
  if (queue_.empty()) return;
  // Taken out of the queue before it runs, because the work may pump messages itself. With A and B
  // queued, a pump inside A then runs B; if A were still at the front, it would run a second time.
  std::function<void()> work = std::move(queue_.front());
  queue_.pop_front();
  work();
}

LRESULT CALLBACK PostedWork::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgRunPosted) {
    if (auto* self = reinterpret_cast<PostedWork*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) self->runOne();
    return 0;
  }
  if (message == WM_TIMER && wParam == kRepeatTimer) {
    auto* self = reinterpret_cast<PostedWork*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self != nullptr && self->repeated_) {
      std::function<void()> work = self->repeated_;  // it may stop itself
      work();
    }
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

ScriptedEngine::ScriptedEngine() {
  registerClass(kChildClass, childProcedure);
  environment.answers(ICoreWebView2Environment::iid);
  environment.answers(ICoreWebView2Environment5::iid);
  controller.answers(ICoreWebView2Controller::iid);
  controller.answers(ICoreWebView2Controller2::iid);
  view.answers(ICoreWebView2::iid);
  view.answers(ICoreWebView2_13::iid);
  settings.answers(ICoreWebView2Settings::iid);
  settings.answers(ICoreWebView2Settings5::iid);
  profile.answers(ICoreWebView2Profile::iid);
  response.answers(ICoreWebView2WebResourceResponse::iid);
  dropTarget.answers(IID_IDropTarget);
  // `leaks()` goes through this list to compare reference counts, so a new fake object has to be
  // added here to be checked.
  objects_ = {&environment, &controller, &view, &settings, &profile, &response, &dropTarget};
  for (FakeCom* object : {&controller, &view, &settings, &profile}) object->closed = &closed_;
  // The environment outlives a single controller, so it follows the end of the browser process,
  // not the controller's Close.
  environment.closed = &gone_;
  // After the browser process ended, the host may still take its handlers
  // back and close the controller.
  controller.answersWhileClosed = [this](int slot) { return gone_ && (slot == 16 || slot == 18 || slot == 24); };
  // Slot 13 is the environment's `remove_BrowserProcessExited`.
  environment.answersWhileClosed = [](int slot) { return slot == 13; };
  // These slots are the view's `remove_` methods as scripted in `scriptView`. They answer only
  // when the process has ended, not after a plain Close, which has already dropped the handlers.
  // An event added to `scriptView` needs its remove slot here too.
  view.answersWhileClosed = [this](int slot) {
    return gone_ && (slot == 8 || slot == 16 || slot == 26 || slot == 35 || slot == 56 || slot == 60);
  };

  process_ = std::make_shared<std::vector<ScriptedEngine*>>(std::vector<ScriptedEngine*>{this});
  scriptEnvironment();
  scriptController();
  scriptView();
  scriptLeafObjects();
}

ScriptedEngine::~ScriptedEngine() {
  completions.stopRepeating();
  for (ScriptedEngine* each : *process_) {
    if (each != this) std::erase(*each->process_, this);
  }
  // Windows destroys child windows together with their parent, so some of these handles may
  // already be dead when the engine ends.
  for (HWND child : childWindows) {
    if (IsWindow(child)) DestroyWindow(child);
  }
}

void ScriptedEngine::scriptEnvironment() {
  environment.onCall = [this](int slot, void** a) -> HRESULT {
    if (slot == 3) {
      log.push_back("environment.CreateCoreWebView2Controller");
      parent = static_cast<HWND>(a[0]);
      closed_ = false;  // the objects stand for the new controller's from here
      // The runtime's page window exists before the controller is handed out.
      if (IsWindow(parent)) createChildWindow();
      // The hook runs before the result is chosen, so a test can still change the plan or destroy
      // the parent window from it.
      if (onControllerRequested) onControllerRequested(parent);
      // Queued results are used up first and `controllerResult` applies once the queue is empty.
      // With one queued failure and a default of S_OK, the first request fails and the second
      // succeeds. The plan is fixed at the request, not at delivery.
      HRESULT planned = controllerResult;
      if (!controllerResults.empty()) {
        planned = controllerResults.front();
        controllerResults.pop_front();
      }
      auto held = std::make_shared<ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>>(
          ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::retain(
              static_cast<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler*>(a[1])));
      completions.post([this, held, planned] {
        // A parent that is gone (before the call or since) fails the creation.
        const HRESULT result = !IsWindow(parent) ? HRESULT_FROM_WIN32(ERROR_INVALID_WINDOW_HANDLE) : planned;
        // A controller that failed takes its page window down with it.
        if (FAILED(result)) {
          for (HWND child : childWindows) {
            if (IsWindow(child)) DestroyWindow(child);
          }
          childWindows.clear();
        }
        (*held)->Invoke(result, SUCCEEDED(result) ? controller.as<ICoreWebView2Controller>() : nullptr);
      });
      // The request itself is accepted; both success and failure reach the host through the
      // handler, once it pumps messages.
      return S_OK;
    }
    if (slot == 4) {
      log.push_back("environment.CreateWebResourceResponse(" + std::to_string(asInt(a[1])) + " " + narrow(a[2]) +
                    " | " + narrow(a[3]) + ")");
      *out<void*>(a[4]) = nullptr;
      // The out pointer is already null at this point, as COM expects of a call that fails. The
      // empty name in the next call keeps `handOut` from logging a second time.
      if (FAILED(responseResult)) return responseResult;
      return handOut(response, a[4], "");
    }
    if (slot == 12) {
      keep(browserExited, a[0], "environment.add_BrowserProcessExited", a[1]);
      return S_OK;
    }
    if (slot == 13) return remove(browserExited, a[0], "environment.remove_BrowserProcessExited");
    // A slot without a script answers E_NOTIMPL and leaves no log entry, so a missing method shows
    // up as a failed call in the host.
    return E_NOTIMPL;
  };
}

void ScriptedEngine::scriptController() {
  controller.onCall = [this](int slot, void** a) -> HRESULT {
    switch (slot) {
      case 4: log.push_back("controller.put_IsVisible(" + std::to_string(asInt(a[0])) + ")"); return S_OK;
      case 6: {
        // `put_Bounds` takes the RECT by value, but the x64 calling convention passes a 16-byte
        // structure as the address of a copy. That is why it is read through a pointer.
        const RECT& r = *out<RECT>(a[0]);
        log.push_back("controller.put_Bounds(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                      std::to_string(r.right) + "," + std::to_string(r.bottom) + ")");
        return S_OK;
      }
      case 12: log.push_back("controller.MoveFocus(" + std::to_string(asInt(a[0])) + ")"); return S_OK;
      case 15: keep(gotFocus, a[0], "controller.add_GotFocus", a[1]); return S_OK;
      case 16: return remove(gotFocus, a[0], "controller.remove_GotFocus");
      case 17: keep(lostFocus, a[0], "controller.add_LostFocus", a[1]); return S_OK;
      case 18: return remove(lostFocus, a[0], "controller.remove_LostFocus");
      case 23: return S_OK;  // parent moved: frequent, not logged
      case 24:
        log.push_back("controller.Close");
        // The process that would let go of the handlers is gone: they stay
        // held until the host removes them.
        if (!gone_) closeController();
        return S_OK;
      case 25: return handOut(view, a[0], "controller.get_CoreWebView2");
      case 27: {
        // The color is a structure of four bytes in the order A, R, G, B that fits in one argument
        // word, so alpha is the lowest byte of the logged number. Opaque black gives 255, and
        // A=255 with R=1 gives 511.
        const auto color = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(a[0]));
        log.push_back("controller.put_DefaultBackgroundColor(" + std::to_string(color) + ")");
        return S_OK;
      }
      default: return E_NOTIMPL;
    }
  };
}

void ScriptedEngine::scriptView() {
  view.onCall = [this](int slot, void** a) -> HRESULT {
    switch (slot) {
      case 3: return handOut(settings, a[0], "view.get_Settings");
      case 4: *out<LPWSTR>(a[0]) = taskString(source); return S_OK;
      // Navigating is only logged. It neither changes `source` nor raises an event, so the current
      // page stays what `source` says.
      case 5: log.push_back("view.Navigate(" + narrow(a[0]) + ")"); return S_OK;
      case 6: log.push_back("view.NavigateToString(" + narrow(a[0]) + ")"); return S_OK;
      case 7: keep(navigation, a[0], "view.add_NavigationStarting", a[1]); return S_OK;
      case 8: return remove(navigation, a[0], "view.remove_NavigationStarting");
      case 15: keep(navigationCompleted, a[0], "view.add_NavigationCompleted", a[1]); return S_OK;
      case 16: return remove(navigationCompleted, a[0], "view.remove_NavigationCompleted");
      case 25: keep(processFailed, a[0], "view.add_ProcessFailed", a[1]); return S_OK;
      case 26: return remove(processFailed, a[0], "view.remove_ProcessFailed");
      case 27:
        log.push_back("view.AddScriptToExecuteOnDocumentCreated(" + narrow(a[0]) + ")");
        if (onScriptAdded) onScriptAdded();
        // A script can fail at two points: `addScriptResult` refuses the call at once and the
        // handler is never invoked, while `addScriptCompletion` lets the call succeed and reports
        // the failure through the handler.
        if (FAILED(addScriptResult)) return addScriptResult;
        completeLater<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
            completions, a[1], addScriptCompletion, SUCCEEDED(addScriptCompletion) ? L"id" : nullptr);
        return S_OK;
      case 29: {
        log.push_back("view.ExecuteScript(" + narrow(a[0]) + ")");
        // The answer can depend on the script's text. A refused script appears in the log but not
        // in `executedScripts`.
        const HRESULT result = executeScriptResult ? executeScriptResult(narrow(a[0])) : S_OK;
        if (FAILED(result)) return result;
        executedScripts.push_back(narrow(a[0]));
        // `executedScripts` holds what the engine accepted, and `ranScripts` the bodies whose
        // guard fits the page in `source` at this moment. A script guarded for another origin is
        // therefore in the first list only.
        if (auto body = runsIn(executedScripts.back(), narrow(source.c_str()))) ranScripts.push_back(std::move(*body));
        // The host may pass no handler when it does not care about the result; the script is
        // recorded all the same.
        if (a[1] != nullptr) {
          if (hung_) {
            // Accepted, but run only once the page's script lets go.
            auto held = std::make_shared<ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>>(
                ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>::retain(
                    static_cast<ICoreWebView2ExecuteScriptCompletedHandler*>(a[1])));
            heldScripts_.push_back([held] { (*held)->Invoke(S_OK, L"null"); });
          } else {
            completeLater<ICoreWebView2ExecuteScriptCompletedHandler>(completions, a[1], S_OK, L"null");
          }
        }
        return S_OK;
      }
      case 34: keep(messages, a[0], "view.add_WebMessageReceived", a[1]); return S_OK;
      case 35: return remove(messages, a[0], "view.remove_WebMessageReceived");
      case 55: keep(resources, a[0], "view.add_WebResourceRequested", a[1]); return S_OK;
      case 56: return remove(resources, a[0], "view.remove_WebResourceRequested");
      case 57:
        log.push_back("view.AddWebResourceRequestedFilter(" + narrow(a[0]) + " " + std::to_string(asInt(a[1])) + ")");
        return S_OK;
      case 59: keep(closeRequest, a[0], "view.add_WindowCloseRequested", a[1]); return S_OK;
      case 60: return remove(closeRequest, a[0], "view.remove_WindowCloseRequested");
      case 105: return handOut(profile, a[0], "view.get_Profile");
      default: return E_NOTIMPL;
    }
  };
}

void ScriptedEngine::scriptLeafObjects() {
  settings.onCall = [this](int slot, void** a) -> HRESULT {
    // Indexed by method slot, with an empty name for a slot that is not scripted: slot 12 gives
    // `put_AreDevToolsEnabled`. The table ends at slot 18, so the bound must grow with it. Slot 30
    // is handled apart, which avoids a long run of empty entries.
    const char* names[] = {"", "", "", "", "", "", "", "", "", "", "put_IsStatusBarEnabled", "",
                           "put_AreDevToolsEnabled", "", "put_AreDefaultContextMenusEnabled", "", "", "",
                           "put_IsZoomControlEnabled"};
    const std::string name = slot == 30 ? "put_IsPinchZoomEnabled" : slot < 19 ? names[slot] : "";
    if (name.empty()) return E_NOTIMPL;
    log.push_back("settings." + name + "(" + std::to_string(asInt(a[0])) + ")");
    return S_OK;
  };
  profile.onCall = [this](int slot, void** a) -> HRESULT {
    if (slot != 9) return E_NOTIMPL;
    log.push_back("profile.put_PreferredColorScheme(" + std::to_string(asInt(a[0])) + ")");
    return S_OK;
  };
  // The engine's own target holds the dragged data from DragEnter until the
  // drag ends, and answers a link effect (the page accepts the drag).
  dropTarget.onCall = [this](int slot, void** a) -> HRESULT {
    const char* names[] = {"DragEnter", "DragOver", "DragLeave", "Drop"};
    // Slots 3 to 6 follow the three IUnknown methods. The check must come before `names[slot -
    // 3]`, which has just four entries.
    if (slot < 3 || slot > 6) return E_NOTIMPL;
    log.push_back(std::string("engine drop target.") + names[slot - 3]);
    if (slot == 3) draggedData = ComPtr<IDataObject>::retain(out<IDataObject>(a[0]));
    if (slot == 5 || slot == 6) draggedData.reset();
    // The effect pointer moves with the signature: DragEnter and Drop take the data object first
    // and have it at index 3, DragOver has no data object and has it at index 2, and DragLeave has
    // none.
    DWORD* effect = slot == 4 ? out<DWORD>(a[2]) : slot == 5 ? nullptr : out<DWORD>(a[3]);
    if (effect != nullptr) *effect = DROPEFFECT_LINK;
    return S_OK;
  };
}

// The returned function captures `this`, so the engine must outlive any copy the host keeps.
EnvironmentFactory ScriptedEngine::factory() {
  return [this](const std::optional<std::wstring>& folder, ICoreWebView2EnvironmentOptions* options,
                ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) -> HRESULT {
    log.push_back("loader.createEnvironment");
    dataFolder = folder;
    LPWSTR text = nullptr;
    // Strings returned by the options are allocated for the caller, so each one is copied by
    // `narrow` and then freed with CoTaskMemFree before `text` is used again.
    options->get_Language(&text);
    language = narrow(text);
    CoTaskMemFree(text);
    options->get_AdditionalBrowserArguments(&text);
    arguments = narrow(text);
    CoTaskMemFree(text);
    if (onEnvironmentRequested) onEnvironmentRequested();
    // A failed start returns at once and never invokes the handler. `environmentResult` and its
    // queue, in contrast, describe a start that was accepted and answers later through the
    // handler.
    if (FAILED(startResult)) return startResult;
    HRESULT planned = environmentResult;
    if (!environmentResults.empty()) {
      planned = environmentResults.front();
      environmentResults.pop_front();
    }
    completeLater<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        completions, handler, planned, SUCCEEDED(planned) ? environment.as<ICoreWebView2Environment>() : nullptr);
    return S_OK;
  };
}

// Fills the parent's client area as it is at this moment. A window that could not be created is
// not recorded, so `childWindows` holds no null handles.
HWND ScriptedEngine::createChildWindow(bool withDropTarget) {
  RECT client{};
  GetClientRect(parent, &client);
  HWND child = CreateWindowExW(0, kChildClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, client.right, client.bottom, parent,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  if (child == nullptr) return nullptr;
  if (withDropTarget) registerDropTarget(child, dropTarget);
  childWindows.push_back(child);
  return child;
}

// OLE holds a reference to the target until the window revokes it, so `dropTarget` shows an extra
// reference in `leaks()` while a page window with that target still exists. A failed registration
// only goes to the log.
void ScriptedEngine::registerDropTarget(HWND window, FakeCom& target) {
  const HRESULT hr = RegisterDragDrop(window, target.as<IDropTarget>());
  if (FAILED(hr)) log.push_back("engine RegisterDragDrop failed: " + std::to_string(static_cast<unsigned long>(hr)));
}

IDropTarget* ScriptedEngine::registeredDropTarget(HWND window) {
  // OLE keeps the registered target in this window property.
  return static_cast<IDropTarget*>(GetPropW(window, L"OleDropTargetInterface"));
}

// Starts with what Close already found, since closing empties the slots and nothing would be left
// to count. After the process has ended Close leaves the slots alone, so all of them are checked
// here.
std::vector<std::string> ScriptedEngine::leaks() const {
  std::vector<std::string> found = transientLeaks_;
  for (const Registrations* slot : handlerSlots()) {
    // The view's handlers go with the controller's Close while the browser
    // process lives; the environment's only when removed.
    if (!gone_ && slot != &browserExited) continue;
    for (std::size_t i = 0; i < slot->size(); ++i) {
      found.push_back("handler never removed: " + registrationNames_.at(slot));
    }
  }
  for (const FakeCom* object : objects_) {
    // One reference is the engine's own. Anything above it is an interface the host did not
    // release, and anything below is one release too many.
    if (object->refs != 1) found.push_back(object->name + ": " + std::to_string(object->refs) + " references");
  }
  return found;
}

void ScriptedEngine::settle() {
  // Work that posts new work could go on forever, so the rounds are limited to 50. The call then
  // returns with items still pending and does not report it.
  for (int round = 0; round < 50 && completions.pending() > 0; ++round) pumpMessages();
}

void ScriptedEngine::keep(Registrations& slot, void* handler, const char* what, void* token) {
  log.push_back(what);
  // Tokens count up across all events, so no two registrations share one and a token used on the
  // wrong event is not found there.
  slot.entries.emplace_back(++lastToken_, ComPtr<IUnknown>::retain(static_cast<IUnknown*>(handler)));
  registrationNames_[&slot] = what;
  out<EventRegistrationToken>(token)->value = lastToken_;
}

HRESULT ScriptedEngine::remove(Registrations& slot, void* token, const char* what) {
  // The token arrives by value: an EventRegistrationToken is one 64-bit word.
  const auto value = static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(token));
  auto known = std::find_if(slot.entries.begin(), slot.entries.end(),
                            [value](const auto& entry) { return entry.first == value; });
  // Removing the same handler twice ends here as well: the first removal erased the entry, so the
  // token is no longer known. The log line gets a suffix, so a test comparing the log sees the
  // difference.
  if (known == slot.entries.end()) {
    log.push_back(std::string(what) + " with an unknown token");
    return E_INVALIDARG;
  }
  log.push_back(what);
  // Released after the entry is gone: the handler's end may reach the engine.
  ComPtr<IUnknown> handler = std::move(known->second);
  slot.entries.erase(known);
  return S_OK;
}

// Hands out separate references, so a caller can go through the handlers while one of them adds or
// removes a registration without disturbing the loop.
std::vector<ComPtr<IUnknown>> Registrations::snapshot() const {
  std::vector<ComPtr<IUnknown>> handlers;
  for (const auto& entry : entries) handlers.push_back(entry.second.share());
  return handlers;
}

HRESULT ScriptedEngine::handOut(FakeCom& object, void* outArg, const std::string& what) {
  if (!what.empty()) log.push_back(what);
  // The caller's Release has to balance this count, or `leaks()` names the object.
  ++object.refs;  // the caller owns this reference
  *out<void*>(outArg) = &object;
  return S_OK;
}

void ScriptedEngine::closeController() {
  // The runtime lets go of the host's handlers and its page windows; a
  // handler the host never removed is named. Nothing it had still to
  // complete arrives any more.
  for (Registrations* slot : handlerSlots()) {
    if (slot == &browserExited) continue;  // the environment's, not the controller's
    for (std::size_t i = 0; i < slot->size(); ++i) {
      // Recorded before the entries are cleared, one line for each handler, since afterwards
      // nothing shows that the host left them behind.
      transientLeaks_.push_back("handler never removed: " + registrationNames_[slot]);
    }
    slot->entries.clear();
  }
  // Stays set until the next request for a controller resets it, as the same fake objects then
  // stand for the new controller.
  closed_ = true;
  completions.clear();
  for (HWND child : childWindows) {
    if (IsWindow(child)) DestroyWindow(child);
  }
  childWindows.clear();
}

std::vector<Registrations*> ScriptedEngine::handlerSlots() const {
  // Closing clears the slots through these; leaks() only reads them.
  auto* self = const_cast<ScriptedEngine*>(this);
  // Each event's registrations must be listed here. One left out would keep its handlers after
  // Close and would be missing from `leaks()`.
  return {&self->gotFocus,     &self->lostFocus,           &self->navigation,    &self->messages,     &self->resources,
          &self->closeRequest, &self->navigationCompleted, &self->processFailed, &self->browserExited};
}

EnvironmentFactory inTurn(std::vector<ScriptedEngine*> engines) {
  // The count is shared because std::function may be copied; with a plain member, each copy would
  // start again from its own number.
  auto created = std::make_shared<std::size_t>(0);
  return [engines = std::move(engines), created](const std::optional<std::wstring>& folder,
                                                 ICoreWebView2EnvironmentOptions* options,
                                                 ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    // The last engine serves all further requests: with two engines, three calls use index 0, 1
    // and 1. The list must not be empty, since there would be no engine to pick.
    ScriptedEngine& engine = *engines[std::min(*created, engines.size() - 1)];
    // Counted before the engine is asked, so a request made from inside its hook already goes to
    // the next engine.
    ++*created;
    return engine.factory()(folder, options, handler);
  };
}

}  // namespace qovin::win32::test
