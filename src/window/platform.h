#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"
#include "base/result.h"
#include "base/url.h"
#include "window/message_reply.h"
#include "window/native_window.h"
#include "window/window_event.h"
#include "window/window_types.h"

namespace qovin {

// A failure the operating system reported: its own text and error code.
struct OsError {
  std::string message;
  int code = 0;
};

// How the page's `window.ipc` reaches a backend's native message channel.
enum class NativePost {
  WebView2,   // window.chrome.webview.postMessage
  WebKitGtk,  // events relayed to the host's own script world (bridge/scripts/webkit_post.js)
};

// A window made ready for creation: the entry plus everything the web view
// host derived from it.
struct PendingWindow {
  WindowEntry entry;
  Url contentAddress;
  std::string windowOrigin;
  std::vector<std::string> initializationScripts;  // in installation order
  std::optional<std::string> dataFolder;  // UTF-8
  std::optional<RgbaImage> icon;
};

// The core's side of a window: the backend reports to it on the main thread.
class WindowListener {
 public:
  virtual ~WindowListener() = default;
  // `event` is mutable so a close request's keep-open signal can be set.
  virtual void onWindowEvent(const std::string& label, WindowEvent& event) = 0;
  // A text the page posted on the native message channel (never one of the
  // web view layer's own mouse texts, which the backend consumes), with the
  // address of the document that posted it as the engine reported it. That
  // document may already be gone: the view's own address can name the next.
  virtual void onPageMessage(const std::string& label, const std::string& senderUrl, std::string_view text) = 0;
  // The same, from an engine that can answer this one message itself: the
  // call's answer may go back through `reply` instead of a script.
  virtual void onPageMessageWithReply(const std::string& label, const std::string& senderUrl, std::string_view text,
                                      std::unique_ptr<MessageReply> reply) {
    (void)reply;
    onPageMessage(label, senderUrl, text);
  }
  // The top document at `documentUrl` tried to navigate to `url`, an address
  // the web engine does not load itself (mailto:, tel: or another non-web
  // scheme). The backend kept the view where it was and reports only the top
  // document's own navigations, never a frame's; the core decides whether
  // the desktop opens it.
  virtual void onExternalNavigation(const std::string& label, const std::string& url,
                                    const std::string& documentUrl) = 0;
};

// Runs work off the main thread. Thread-safe.
class TaskPool {
 public:
  virtual ~TaskPool() = default;
  virtual void spawn(std::function<void()> task) = 0;
};

// What a platform backend offers the core: the event loop, the main-thread
// queue, the task pool, window creation, link opening and the per-user data
// location. Only postToMainThread, isMainThread and taskPool may be called
// from other threads.
class Platform {
 public:
  virtual ~Platform() = default;

  [[nodiscard]] virtual bool isMainThread() const = 0;
  // The native post call this backend's web view offers the page; it decides
  // the form of the web view layer's script.
  [[nodiscard]] virtual NativePost nativePost() const = 0;
  // Queues `task` to run on the main thread; tasks run in posting order.
  // Tasks posted after the loop ended are dropped.
  virtual void postToMainThread(std::function<void()> task) = 0;
  // The shared pool, created on first use.
  virtual TaskPool& taskPool() = 0;

  // Creates the native window and its web view, which starts loading the
  // content address. The listener outlives every window.
  virtual Result<std::unique_ptr<NativeWindow>> createWindow(const PendingWindow& pending,
                                                             WindowListener& listener) = 0;

  // Runs the event loop until an exit is requested; returns its status.
  virtual int runLoop() = 0;
  virtual void requestExit(int status) = 0;

  // Opens `link` with the user's default handler, or with `program` (a name
  // from the fixed program table). The core has checked the link against the
  // scope and written every '"' as %22. Blocking; called from a task.
  // Nothing on success, else the system's error text and code.
  virtual std::optional<OsError> openLink(const std::string& link, const std::optional<std::string>& program) = 0;

  // The user's local application-data folder (UTF-8), if the system has one.
  [[nodiscard]] virtual std::optional<std::string> localAppDataFolder() const = 0;
};

}  // namespace qovin
