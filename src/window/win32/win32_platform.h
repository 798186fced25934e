#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <windows.h>

#include "window/platform.h"
#include "window/win32/webview2/web_view_host.h"

namespace qovin::win32 {

// The Windows backend: the thread message loop, the main-thread queue, the
// system thread pool, window creation with WebView2, ShellExecuteW link
// opening and the known local application-data folder.
class Win32Platform final : public Platform {
 public:
  // Must run on the thread that will run the loop, after the process was
  // made DPI aware (dpi.h) and OLE was initialised there as a
  // single-threaded apartment.
  static Result<std::unique_ptr<Win32Platform>> create();
  ~Win32Platform() override;

  bool isMainThread() const override { return GetCurrentThreadId() == mainThread_; }
  NativePost nativePost() const override { return NativePost::WebView2; }
  void postToMainThread(std::function<void()> task) override;
  TaskPool& taskPool() override;
  Result<std::unique_ptr<NativeWindow>> createWindow(const PendingWindow& pending, WindowListener& listener) override;
  int runLoop() override;
  void requestExit(int status) override;
  std::optional<OsError> openLink(const std::string& link, const std::optional<std::string>& program) override;
  std::optional<std::string> localAppDataFolder() const override;
  // The window that owns the shell's help for a link nothing opens (the
  // program's window, set when it is created).
  void setLinkOwner(HWND owner);

  // Runs the tasks posted so far (the queue window does this on its own;
  // tests and the web view's waits rely on ordinary message dispatch).
  void runPostedTasks();

  // Where window creation gets its WebView2 environment (the runtime loader
  // unless a test hands in an engine of its own).
  void setEnvironmentFactory(EnvironmentFactory factory) { environmentFactory_ = std::move(factory); }
  // How the loop is woken (PostMessageW unless a test makes it fail).
  using MessagePoster = BOOL(WINAPI*)(HWND, UINT, WPARAM, LPARAM);
  void setMessagePoster(MessagePoster poster) { poster_ = poster; }

 private:
  Win32Platform() = default;

  DWORD mainThread_ = 0;
  HWND queueWindow_ = nullptr;  // message-only window that wakes the loop
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool wakePosted_ = false;
  bool loopEnded_ = false;
  std::optional<int> exitStatus_;
  std::unique_ptr<TaskPool> pool_;
  EnvironmentFactory environmentFactory_;
  MessagePoster poster_ = PostMessageW;
  std::atomic<HWND> linkOwner_{nullptr};
};

// The fixed-copy runtime mode: points the WebView2 loader at the copy beside
// the executable through WEBVIEW2_BROWSER_EXECUTABLE_FOLDER. Any other mode
// sets nothing.
void applyRuntimeInstallMode(const RuntimeInstall& install);

}  // namespace qovin::win32
