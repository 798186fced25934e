#pragma once

// A scripted WebView2 engine: plays the runtime behind our own declarations,
// in a real window, with the runtime's manners rather than kinder ones.
// - Completions (environment, controller, AddScriptToExecuteOnDocumentCreated,
//   ExecuteScript) arrive later, from the thread's message loop, never inside
//   the call that asked for them; the handler is held until then.
// - Every interface handed out through an out-parameter carries a reference
//   the caller must release; `leaks()` names every object that is not back
//   to the engine's own single reference.
// - Event arguments answer what the real ones answer (a web message's text
//   and the URL of the document that posted it).
// - The controller creates a child window with the engine's own drop target,
//   as the runtime does; `createChildWindow` adds more later.
// - Its objects answer only on the thread that made them (RPC_E_WRONG_THREAD
//   elsewhere); after the controller's Close, the controller, view, settings
//   and profile answer HRESULT_FROM_WIN32(ERROR_INVALID_STATE), and no
//   completion or event arrives any more.
// - A controller asked for a window that is gone, or that goes before the
//   answer, completes with a failure; a controller that fails takes its page
//   window down with it.
// - Each event keeps a list of handlers: a second add_* adds one, each with
//   a token of its own; an event calls every handler registered when it is
//   raised; remove_* must bring the registration's token, and `leaks()`
//   names every handler never removed.
// - An object whose count reaches zero counts as freed (fake_com.h).
// - Events can be raised from the message loop (`raiseLater`), so they
//   arrive inside the host's pumping waits as well.
// - Each navigation gets an identifier of its own; its end
//   (`completeNavigation`) and the end of a process (`raiseProcessFailed`)
//   carry what the runtime's arguments carry, and neither arrives after Close.
// - Its browser process can end at any point, start-up included
//   (`raiseBrowserProcessExited`): the page windows go, nothing still to
//   complete arrives, and every call on its objects (environment included)
//   answers ERROR_INVALID_STATE but the removal of a registration and the
//   controller's Close. ProcessFailed comes first (when the view has
//   handlers), the environment's BrowserProcessExited later, from the
//   message loop (`exitRounds` messages later). The host's handlers stay
//   held until removed with their tokens; `leaks()` names those never
//   removed. One engine stands for one browser process: `inTurn` hands the
//   host a new one for each environment it creates. Engines joined with
//   `shareBrowserProcess` (two windows of one data folder) end together,
//   each window hearing of it, so their restarts nest.
// - A page can hang (`hangPage`): scripts are accepted but their
//   completions wait until it answers again (`pageAnswers`), and the
//   runtime reports the render process unresponsive after
//   `unresponsiveEvery`, and again after each further one, until then.
// - Creation can fail and then succeed: `environmentResults` and
//   `controllerResults` answer the next creations in turn, before the
//   standing `environmentResult` and `controllerResult`.
// Each call the host makes is written to `log` as "object.Method(arguments)".

#include <windows.h>
#include <ole2.h>

#include <cstdint>
#include <deque>
#include <map>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fake_com.h"
#include "window/win32/webview2/web_view_host.h"

namespace qovin::win32::test {

// Runs work from the thread's message loop, one posted message per item, as
// the engine's own completions arrive. Dropping it drops what never ran.
class PostedWork {
 public:
  PostedWork();
  ~PostedWork();
  PostedWork(const PostedWork&) = delete;
  PostedWork& operator=(const PostedWork&) = delete;

  void post(std::function<void()> work);
  void clear();
  // Runs `work` every `interval` from the message loop until stopped.
  void repeat(UINT interval, std::function<void()> work);
  void stopRepeating();
  [[nodiscard]] std::size_t pending() const { return queue_.size(); }

 private:
  static LRESULT CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  void runOne();

  HWND window_ = nullptr;
  std::deque<std::function<void()>> queue_;
  std::function<void()> repeated_;
};

// The handlers one event has, each with its registration's token.
struct Registrations {
  std::vector<std::pair<std::int64_t, webview2::ComPtr<IUnknown>>> entries;
  [[nodiscard]] IUnknown* get() const { return entries.empty() ? nullptr : entries.front().second.get(); }
  [[nodiscard]] std::size_t size() const { return entries.size(); }
  [[nodiscard]] bool empty() const { return entries.empty(); }
  // Each handler with a reference of its own, so that one removed while the
  // event runs is still called safely.
  [[nodiscard]] std::vector<webview2::ComPtr<IUnknown>> snapshot() const;
};

class ScriptedEngine {
 public:
  ScriptedEngine();
  ~ScriptedEngine();
  ScriptedEngine(const ScriptedEngine&) = delete;
  ScriptedEngine& operator=(const ScriptedEngine&) = delete;

  // Stands in for the runtime loader.
  EnvironmentFactory factory();

  // Raises WebMessageReceived as the engine does for a page's
  // `chrome.webview.postMessage`: `text` empty means a message that is not a
  // string; `source` is the URL of the posting document.
  HRESULT postWebMessage(const std::optional<std::wstring>& text, const std::wstring& source);
  // A top-level navigation of the view to `url` (a link, a reload, going
  // back: the back/forward cache is off, so each loads a new document). It
  // raises NavigationStarting; unless the host cancels it, the view's Source
  // becomes `url`, as at the commit. Returns whether it went ahead.
  // `userInitiated` is what the arguments answer: a user's gesture, and
  // every navigation the host starts through the API.
  bool navigate(const std::wstring& url, bool userInitiated = false);
  // The end of the latest navigation `navigate` started, as the engine
  // raises NavigationCompleted for it: `httpStatus` is what the newer
  // arguments (NavigationCompletedEventArgs2) answer, 0 when no HTTP answer
  // came; without it the arguments are the older ones only.
  HRESULT completeNavigation(bool success, webview2::WebErrorStatus status, std::optional<int> httpStatus = 0);
  // Raises ProcessFailed of `kind`, as the runtime does when one of its
  // processes ends or stops answering.
  HRESULT raiseProcessFailed(webview2::ProcessFailedKind kind);
  // The browser process ends (for every engine sharing it): its objects are
  // dead from here on (see above), then ProcessFailed of
  // kBrowserProcessExited is raised, and BrowserProcessExited later.
  HRESULT raiseBrowserProcessExited();
  [[nodiscard]] bool browserProcessGone() const { return gone_; }
  // Whether BrowserProcessExited has been raised (to whatever handlers).
  [[nodiscard]] bool browserProcessExitRaised() const { return exitRaised_; }
  static void shareBrowserProcess(ScriptedEngine& first, ScriptedEngine& second);
  // The page's script runs without end from now on, until `pageAnswers`.
  void hangPage();
  void pageAnswers();
  [[nodiscard]] int unresponsiveReports() const { return unresponsiveReports_; }
  // A child window of the controller's parent with a drop target of the
  // engine's own, as the runtime creates for the page; `withDropTarget`
  // false leaves it without one (the engine may register `target` later).
  HWND createChildWindow(bool withDropTarget = true);
  void registerDropTarget(HWND window, FakeCom& target);
  // The drop target registered on `window` now (what OLE would call).
  static IDropTarget* registeredDropTarget(HWND window);

  // Objects that are not back to the engine's own reference, as
  // "name: N references" (empty when none leaked or was over-released).
  [[nodiscard]] std::vector<std::string> leaks() const;
  // Runs the completions posted so far and those they post.
  void settle();
  // Raises the page's own close request, as for a `window.close()`.
  HRESULT raiseWindowCloseRequested();
  // Runs `raise` from the thread's message loop, wherever it is pumped.
  void raiseLater(std::function<void()> raise) { completions.post(std::move(raise)); }

  std::vector<std::string> log;
  FakeCom environment{"environment", log};
  FakeCom controller{"controller", log};
  FakeCom view{"view", log};
  FakeCom settings{"settings", log};
  FakeCom profile{"profile", log};
  FakeCom response{"response", log};
  FakeCom dropTarget{"engine drop target", log};

  // What the next calls answer.
  HRESULT startResult = S_OK;
  HRESULT environmentResult = S_OK;
  HRESULT controllerResult = S_OK;
  std::deque<HRESULT> environmentResults;
  std::deque<HRESULT> controllerResults;
  // Message rounds between the end of the browser process and its
  // BrowserProcessExited.
  int exitRounds = 1;
  UINT unresponsiveEvery = 3000;  // ms
  HRESULT responseResult = S_OK;
  std::wstring source = L"https://app.ai-qovin.com/chat";
  // What ExecuteScript answers for a script, and what
  // AddScriptToExecuteOnDocumentCreated answers at once and then completes with.
  std::function<HRESULT(const std::string& script)> executeScriptResult;
  HRESULT addScriptResult = S_OK;
  HRESULT addScriptCompletion = S_OK;

  // Run inside the named call, before its completion is posted.
  std::function<void()> onEnvironmentRequested;
  std::function<void(HWND parent)> onControllerRequested;
  std::function<void()> onScriptAdded;

  // What the host configured.
  std::optional<std::wstring> dataFolder;
  std::string language;
  std::string arguments;
  HWND parent = nullptr;
  std::vector<HWND> childWindows;
  std::vector<std::string> executedScripts;
  // Of those, what ran in the document at `source` (each script's body where
  // its origin test held), as the runtime would run them.
  std::vector<std::string> ranScripts;
  // The handlers the host registered; the engine holds a reference to each
  // until the controller closes (the environment's until removed).
  Registrations gotFocus, lostFocus, navigation, messages, resources, closeRequest, navigationCompleted,
      processFailed, browserExited;

  // What the engine's own drop target holds during a drag.
  webview2::ComPtr<IDataObject> draggedData;

  PostedWork completions;

 private:
  void scriptController();
  void scriptView();
  void scriptLeafObjects();
  void scriptEnvironment();
  void keep(Registrations& slot, void* handler, const char* what, void* token);
  HRESULT remove(Registrations& slot, void* token, const char* what);
  HRESULT handOut(FakeCom& object, void* out, const std::string& what);
  void closeController();
  void loseProcess();
  HRESULT invokeProcessFailed(webview2::ProcessFailedKind kind);
  void raiseExitLater(int rounds);
  std::vector<Registrations*> handlerSlots() const;

  // The objects handed to the test's checks, with their own reference.
  std::vector<const FakeCom*> objects_;
  // Leaks of event arguments, found when their event returned, and
  // handlers the host never removed.
  std::vector<std::string> transientLeaks_;
  bool closed_ = false;
  // The browser process ended (closed_ holds too).
  bool gone_ = false;
  std::int64_t lastToken_ = 0;
  bool exitRaised_ = false;
  bool hung_ = false;
  int unresponsiveReports_ = 0;
  // Completions of scripts the hung page has not run yet.
  std::vector<std::function<void()>> heldScripts_;
  // The engines whose browser process this one's is (itself included).
  std::shared_ptr<std::vector<ScriptedEngine*>> process_;
  // Each navigation `navigate` starts gets an identifier of its own.
  std::uint64_t lastNavigationId_ = 0;
  std::map<const void*, std::string> registrationNames_;
};

// The runtime's loader across browser processes: the host's first
// environment is the first engine's, each one after it the next engine's;
// the last engine answers every later one.
EnvironmentFactory inTurn(std::vector<ScriptedEngine*> engines);

}  // namespace qovin::win32::test
