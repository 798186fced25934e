#include "window/win32/win32_platform.h"

#include <utility>

#include "window/win32/dpi.h"
#include "window/win32/webview2/runtime_loader.h"
#include "window/win32/webview2/web_view_host.h"
#include "window/win32/wide_text.h"
#include "window/win32/win32_window.h"

namespace qovin::win32 {
namespace {

constexpr const wchar_t* kQueueWindowClass = L"QOVIN main thread queue";
constexpr UINT kMsgRunPostedTasks = WM_APP + 2;

// Built-in operations run on the process's default system thread pool,
// which Windows creates on first use.
class SystemThreadPool final : public TaskPool {
 public:
  void spawn(std::function<void()> task) override {
    auto* work = new std::function<void()>(std::move(task));
    if (!TrySubmitThreadpoolCallback(&SystemThreadPool::run, work, nullptr)) {
      // Dropping the task drops its reply target, which answers the page
      // with an error instead of leaving the call hanging.
      delete work;
    }
  }

 private:
  static VOID CALLBACK run(PTP_CALLBACK_INSTANCE, PVOID context) {
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(context));
    try {
      (*work)();
    } catch (...) {
      // A pool thread has nowhere to report to; nothing may escape into it.
    }
  }
};

LRESULT CALLBACK queueWindowProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kMsgRunPostedTasks) {
    if (auto* platform = reinterpret_cast<Win32Platform*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
      platform->runPostedTasks();
    }
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

Result<std::unique_ptr<Win32Platform>> Win32Platform::create() {
  std::unique_ptr<Win32Platform> platform(new Win32Platform());
  platform->mainThread_ = GetCurrentThreadId();

  WNDCLASSEXW queueClass{};
  queueClass.cbSize = sizeof(queueClass);
  queueClass.lpfnWndProc = queueWindowProcedure;
  queueClass.hInstance = GetModuleHandleW(nullptr);
  queueClass.lpszClassName = kQueueWindowClass;
  if (RegisterClassExW(&queueClass) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return Error("failed to create the event loop: " + systemErrorText(GetLastError()));
  }
  // A message-only window rather than thread messages: the system's modal
  // loops (moving or sizing a window) dispatch window messages but drop
  // thread messages, and posted work must run during them too.
  platform->queueWindow_ = CreateWindowExW(0, kQueueWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                           GetModuleHandleW(nullptr), nullptr);
  if (platform->queueWindow_ == nullptr) {
    return Error("failed to create the event loop: " + systemErrorText(GetLastError()));
  }
  SetWindowLongPtrW(platform->queueWindow_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(platform.get()));
  return platform;
}

Win32Platform::~Win32Platform() {
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    loopEnded_ = true;
    dropped.swap(tasks_);
  }
  if (queueWindow_ != nullptr) {
    SetWindowLongPtrW(queueWindow_, GWLP_USERDATA, 0);
    DestroyWindow(queueWindow_);
  }
}

void Win32Platform::postToMainThread(std::function<void()> task) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (!loopEnded_) {
      tasks_.push_back(std::move(task));
      wake = !std::exchange(wakePosted_, true);
    }
  }
  // A task posted after the loop ended is destroyed here, outside the lock
  // (its destructor may post again or break a promise someone waits on).
  task = nullptr;
  if (wake && !poster_(queueWindow_, kMsgRunPostedTasks, 0, 0)) {
    // No wake is on its way (a full message queue): the next post must try
    // again, or every later reply and event would wait for good.
    std::lock_guard lock(mutex_);
    wakePosted_ = false;
  }
}

void Win32Platform::runPostedTasks() {
  // One wake message runs everything queued, in posting order; tasks posted
  // meanwhile join the end of the same run.
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (tasks_.empty()) {
        wakePosted_ = false;
        return;
      }
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    try {
      task();
    } catch (...) {
      // Posted work answers pages; a throw must not end the loop.
    }
  }
}

TaskPool& Win32Platform::taskPool() {
  std::lock_guard lock(mutex_);
  if (!pool_) pool_ = std::make_unique<SystemThreadPool>();
  return *pool_;
}

Result<std::unique_ptr<NativeWindow>> Win32Platform::createWindow(const PendingWindow& pending,
                                                                  WindowListener& listener) {
  auto window = Win32Window::create(pending.entry, pending.icon, listener);
  if (!window.ok()) return window.error();
  const EnvironmentFactory& factory =
      environmentFactory_ ? environmentFactory_ : EnvironmentFactory(webview2::createEnvironment);
  const std::shared_ptr<WindowState> state = window.value()->state();
  state->holdDestroyedReport = true;
  auto content = WebViewHost::create(*window.value(), pending, factory);
  state->holdDestroyedReport = false;
  if (state->destroyedReportHeld) {
    // The user closed the window while the engine was starting. That is an
    // ordinary close, not a failed start: the core gets the window and then
    // hears that it is gone, as after any close (the only window's end ends
    // the program with status 0).
    if (content.ok()) content.value()->close();
    postToMainThread([state] { state->report(window_event::Destroyed{}); });
    return std::unique_ptr<NativeWindow>(std::move(window).value());
  }
  if (!content.ok()) return content.error();
  window.value()->setContent(std::move(content).value());
  setLinkOwner(window.value()->hwnd());
  return std::unique_ptr<NativeWindow>(std::move(window).value());
}

int Win32Platform::runLoop() {
  int status = 0;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (exitStatus_) {
        status = *exitStatus_;
        break;
      }
    }
    MSG message;
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got == 0 || got == -1) {
      // A quit message ends the loop with status 0.
      status = 0;
      break;
    }
    // No window has a menu, so there are no accelerators to translate.
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  std::deque<std::function<void()>> dropped;
  {
    std::lock_guard lock(mutex_);
    loopEnded_ = true;
    dropped.swap(tasks_);
  }
  return status;
}

void Win32Platform::requestExit(int status) {
  {
    std::lock_guard lock(mutex_);
    if (!exitStatus_) exitStatus_ = status;
  }
  // Wakes GetMessage so the loop sees the request.
  PostMessageW(queueWindow_, WM_NULL, 0, 0);
}

void applyRuntimeInstallMode(const RuntimeInstall& install) {
  if (install.mode != RuntimeInstallMode::FixedCopy) return;
  std::wstring path(MAX_PATH, L'\0');
  DWORD length = 0;
  for (;;) {
    length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length < path.size()) break;
    path.resize(path.size() * 2);
  }
  path.resize(length);
  const std::size_t slash = path.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
  const std::wstring value = folder + L"\\" + toWide(install.fixedCopyFolder);
  SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", value.c_str());
}

}  // namespace qovin::win32
