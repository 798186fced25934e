// The Win32 platform: main-thread queue order across threads, the loop's
// exit rules, the system thread pool, link opening failures, the data folder,
// DPI awareness, the fixed-copy runtime rule, ICU loading and file drops.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <thread>
#include <tuple>

#include <gtest/gtest.h>
#include <shlobj.h>

#include "base/icu/icu_api.h"
#include "file_data_object.h"
#include "test_support.h"
#include "window/win32/file_drop_target.h"
#include "window/win32/wide_text.h"
#include "window/win32/win32_platform.h"
#include "window/win32/window_icon.h"

namespace qovin::win32 {
namespace {

// A failure is recorded and answered with null, because ASSERT macros cannot be used in a function
// that returns a value. Callers check the pointer before they use it.
std::unique_ptr<Win32Platform> makePlatform() {
  auto platform = Win32Platform::create();
  EXPECT_TRUE(platform.ok());
  return platform.ok() ? std::move(platform).value() : nullptr;
}

// Four threads post 500 tasks each while the loop is already running. The 2000th task to run asks
// for the exit with 7, so a loop that ended for another reason, or lost a task, does not pass as a
// success.
TEST(Win32Platform, PostedTasksRunOnTheMainThreadInPostingOrder) {
  auto platform = makePlatform();
  ASSERT_TRUE(platform);
  constexpr int kThreads = 4;
  constexpr int kTasksEach = 500;
  std::map<int, std::vector<int>> seen;  // touched on the main thread only
  std::atomic<int> offMainThread{0};
  std::atomic<int> done{0};
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    // `t` is copied because the loop changes it while the thread runs. Everything else is taken by
    // reference and outlives the threads, which are joined before the test's end.
    posters.emplace_back([&, t] {
      for (int i = 0; i < kTasksEach; ++i) {
        platform->postToMainThread([&, t, i] {
          if (!platform->isMainThread()) ++offMainThread;
          seen[t].push_back(i);
          if (++done == kThreads * kTasksEach) platform->requestExit(7);
        });
      }
    });
  }
  EXPECT_EQ(platform->runLoop(), 7);
  // Joined after the loop, not before: the tasks run while the posters are still at work. By now
  // all 2000 tasks have run, so each poster has made its last post.
  for (auto& poster : posters) poster.join();
  EXPECT_EQ(offMainThread.load(), 0);
  // Order is promised for each posting thread by itself; tasks of different threads may interleave
  // in any way. Hence one list per thread, complete and rising from 0 to 499.
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kTasksEach));
    EXPECT_TRUE(std::is_sorted(seen[t].begin(), seen[t].end())) << "thread " << t;
  }
}

// "c" is posted while "a" runs, when "b" is already waiting. A platform that ran a main-thread
// post on the spot would give a, c, b. The exit is asked for in "c", so all three have run when
// the loop returns.
TEST(Win32Platform, TasksFromTheMainThreadQueueBehindEarlierOnes) {
  auto platform = makePlatform();
  ASSERT_TRUE(platform);
  std::vector<std::string> order;
  platform->postToMainThread([&] {
    order.push_back("a");
    platform->postToMainThread([&] {
      order.push_back("c");
      platform->requestExit(0);
    });
  });
  platform->postToMainThread([&] { order.push_back("b"); });
  EXPECT_EQ(platform->runLoop(), 0);
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));
}

TEST(Win32Platform, AQuitMessageEndsTheLoopWithZeroAndLaterTasksAreDropped) {
  auto platform = makePlatform();
  ASSERT_TRUE(platform);
  // The quit message waits in the thread's queue before the loop starts, so the loop ends at once.
  // Its code 3 is not passed on: the loop answers 0.
  PostQuitMessage(3);
  EXPECT_EQ(platform->runLoop(), 0);
  // The test and the task share the promise, which shows what became of the task. Had it run,
  // `get()` would return 1; were it kept in a queue, `get()` would block; destroyed without
  // running, it breaks the promise and `get()` throws.
  auto promise = std::make_shared<std::promise<int>>();
  std::future<int> answer = promise->get_future();
  platform->postToMainThread([promise] { promise->set_value(1); });
  promise.reset();
  // The dropped task took the last reference: the waiter is released.
  EXPECT_THROW(answer.get(), std::future_error);
}

// Fails the first post it is asked for, then posts as Windows does.
std::atomic<int> postsToFail{0};
// The counter is lowered on every call and tested by its earlier value. Set to 1, the first call
// sees 1 and fails, the second sees 0 and posts; later calls see negative numbers and post too.
BOOL WINAPI postFailingFirst(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (postsToFail.fetch_sub(1) > 0) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);  // a full message queue
    return FALSE;
  }
  return PostMessageW(window, message, wParam, lParam);
}

TEST(Win32Platform, AFailedWakeIsRetriedByTheNextPost) {
  auto platform = makePlatform();
  ASSERT_TRUE(platform);
  platform->setMessagePoster(postFailingFirst);
  // The first post then leaves its task queued without a wake. The wake of the second post has to
  // serve both tasks, in their order.
  postsToFail = 1;
  std::vector<std::string> ran;  // main thread only
  std::atomic<bool> finished{false};
  platform->postToMainThread([&] { ran.push_back("first"); });
  platform->postToMainThread([&] {
    ran.push_back("second");
    finished = true;
    platform->requestExit(0);
  });
  // Without a wake the loop would wait for good; this ends it then.
  std::thread watchdog([&] {
    // Waits at most 50 times 100 ms, about five seconds, and less once `finished` is set. It asks
    // for 99 in either case, but after a good run the loop has already been told to end with 0.
    for (int i = 0; i < 50 && !finished; ++i) Sleep(100);
    platform->requestExit(99);
  });
  const int status = platform->runLoop();
  // Joined before the platform and `finished` go out of scope, as the thread uses both.
  watchdog.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
}

TEST(Win32Platform, TaskPoolRunsOffTheMainThread) {
  auto platform = makePlatform();
  ASSERT_TRUE(platform);
  TaskPool& pool = platform->taskPool();
  // Two calls must answer with the same pool, not a new one each time.
  EXPECT_EQ(&pool, &platform->taskPool());
  std::atomic<int> onMain{0};
  std::atomic<int> finished{0};
  constexpr int kTasks = 16;
  for (int i = 0; i < kTasks; ++i) {
    pool.spawn([&] {
      if (platform->isMainThread()) ++onMain;
      // Each worker reports back through the main thread, so `finished` reaches 16 only when every
      // task has run. `onMain` is counted before that report and is therefore complete when the
      // loop ends.
      platform->postToMainThread([&] {
        if (++finished == kTasks) platform->requestExit(0);
      });
    });
  }
  EXPECT_EQ(platform->runLoop(), 0);
  EXPECT_EQ(onMain.load(), 0);
  EXPECT_EQ(finished.load(), kTasks);
}

// The visible top-level windows of this process.
std::vector<HWND> processWindows() {
  // EnumWindows takes a plain function pointer, so the lambda captures nothing and gets the list
  // through its LPARAM. It returns TRUE for every window, since FALSE would stop the enumeration
  // early.
  std::vector<HWND> found;
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process == GetCurrentProcessId() && IsWindowVisible(window)) {
          reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// Runs `open` on another thread, as the core's pool does, and watches this
// process's windows until it answers (at most 20 s) and `settle` ms after.
// Every window that shows up meanwhile is noted and closed in the user's
// place, so a dialog cannot hold the test.
struct WatchedOpening {
  std::optional<OsError> failure;
  bool answered = false;
  // Each window is listed once, when first seen, and `owners` has its owner at the same index.
  std::vector<HWND> newWindows;
  std::vector<HWND> owners;  // each new window's owner
};
WatchedOpening watchOpening(const std::function<std::optional<OsError>()>& open, int settleMs) {
  // Taken before the opening starts, so that a window it shows at once still counts as new.
  // Windows already there, such as a test's own owner window, are neither noted nor closed.
  const std::vector<HWND> before = processWindows();
  auto opening = std::async(std::launch::async, open);
  WatchedOpening watched;
  const ULONGLONG deadline = GetTickCount64() + 20000;
  // Zero means that no answer has come yet. The first pass that finds one fixes the end of the
  // watch: an answer at 300 ms with `settleMs` 1000 keeps the watch going until 1300 ms, for
  // windows that show up late.
  ULONGLONG settleUntil = 0;
  for (;;) {
    const bool ready = opening.wait_for(std::chrono::milliseconds(20)) == std::future_status::ready;
    if (ready && settleUntil == 0) settleUntil = GetTickCount64() + settleMs;
    for (HWND window : processWindows()) {
      if (std::find(before.begin(), before.end(), window) != before.end() ||
          std::find(watched.newWindows.begin(), watched.newWindows.end(), window) != watched.newWindows.end()) {
        continue;
      }
      watched.newWindows.push_back(window);
      // Read before the window is told to close, as a destroyed window has no owner to ask for.
      watched.owners.push_back(GetWindow(window, GW_OWNER));
      // A dialog takes IDCANCEL as its Cancel button, other windows go by WM_CLOSE, so both are
      // posted. Posting does not wait for the window's thread, so a busy one cannot stop the
      // watcher.
      PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
      PostMessageW(window, WM_CLOSE, 0, 0);
    }
    if (GetTickCount64() > deadline || (settleUntil != 0 && GetTickCount64() > settleUntil)) break;
  }
  // `get()` would block on an opening that has not finished, so it is called only once the future
  // is ready. Otherwise `answered` stays false and `failure` says nothing.
  if (opening.wait_for(std::chrono::seconds(5)) == std::future_status::ready) {
    watched.answered = true;
    watched.failure = opening.get();
  }
  return watched;
}

TEST(Win32Platform, ANamedProgramThatDoesNotExistAnswersWithTheErrorAndShowsNoWindow) {
  auto platform = makePlatform();
  ASSERT_TRUE(platform);
  // The time includes the 1000 ms of watching after the answer, so the bound of 10000 leaves the
  // opening itself less than nine seconds.
  const ULONGLONG began = GetTickCount64();
  const WatchedOpening watched = watchOpening(
      [&] { return platform->openLink("https://example.com/a", std::string("qovin-no-such-program")); }, 1000);
  ASSERT_TRUE(watched.answered);
  EXPECT_LT(GetTickCount64() - began, 10000u);
  // No "Windows cannot find" box: nothing for a user to dismiss, no answer
  // held until someone does.
  EXPECT_EQ(watched.newWindows.size(), 0u);
  ASSERT_TRUE(watched.failure);
  EXPECT_EQ(watched.failure->code, ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(watched.failure->message, systemErrorText(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(watched.failure->message.empty());
  EXPECT_NE(watched.failure->message.back(), '\n');
}

TEST(Win32Platform, ALinkNoProgramOpensIsAnsweredAtOnceAndTheShellsHelpIsOwnedByTheWindow) {
  auto platform = makePlatform();
  ASSERT_TRUE(platform);
  // Visible on purpose: `processWindows` then finds exactly this one window while no help is
  // shown, which the count of 1 below relies on. Made before the watch starts, it is not closed by
  // it.
  HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                               nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  platform->setLinkOwner(owner);
  // The answer is in before any help is closed: the watcher closes windows
  // only after they appear, and the opening does not wait for them.
  std::atomic<bool> answeredBeforeAnyWindow{false};
  const WatchedOpening watched = watchOpening(
      [&] {
        auto failure = platform->openLink("qovin-no-such-scheme:x", std::nullopt);
        // Counted on the opening's own thread right after `openLink` returns. A shell window
        // already on the screen by then would make the count 2.
        answeredBeforeAnyWindow = processWindows().size() == 1;
        return failure;
      },
      1000);
  ASSERT_TRUE(watched.answered);
  EXPECT_TRUE(answeredBeforeAnyWindow.load());
  ASSERT_TRUE(watched.failure);
  // Windows answers "no association"; Wine "not found", and shows no help
  // for it, so there the owner below is not put to the test.
  EXPECT_TRUE(watched.failure->code == ERROR_NO_ASSOCIATION || watched.failure->code == ERROR_FILE_NOT_FOUND)
      << watched.failure->code;
  // Whatever help the shell showed belongs to the program's window.
  for (HWND help : watched.owners) EXPECT_EQ(help, owner);
  // Kept until the watch is over, because destroying a window also destroys those it owns.
  DestroyWindow(owner);
}

TEST(Win32Platform, LocalAppDataIsTheKnownFolder) {
  auto platform = makePlatform();
  ASSERT_TRUE(platform);
  const auto folder = platform->localAppDataFolder();
  ASSERT_TRUE(folder);
  EXPECT_TRUE(std::filesystem::is_directory(toWide(*folder)));
  PWSTR expected = nullptr;
  // The shell allocates this text and the caller frees it, here after the comparison has made its
  // own copy.
  ASSERT_TRUE(SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &expected)));
  EXPECT_EQ(toWide(*folder), std::wstring(expected));
  CoTaskMemFree(expected);
}

// What the fake awareness functions below were asked, and what they answer.
std::vector<std::string> dpiAttempts;
// Globals, because the fakes are passed as plain function pointers and can capture nothing. Each
// case sets all four before the call.
bool acceptV2 = false, acceptV1 = false, acceptShcore = false, acceptSystem = false;

BOOL WINAPI fakeSetContext(DPI_AWARENESS_CONTEXT context) {
  if (context == DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) {
    dpiAttempts.push_back("context v2");
    return acceptV2;
  }
  // A context that is neither version gets the answer meant for version 1 but is logged as
  // "context other", so the comparison of attempts catches it.
  dpiAttempts.push_back(context == DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE ? "context v1" : "context other");
  return acceptV1;
}
HRESULT WINAPI fakeSetShcore(int awareness) {
  // The number is logged with the name, so the table checks the awareness asked for as well as the
  // call.
  dpiAttempts.push_back("shcore " + std::to_string(awareness));
  return acceptShcore ? S_OK : E_ACCESSDENIED;
}
BOOL WINAPI fakeSetSystemAware() {
  dpiAttempts.push_back("system");
  return acceptSystem;
}

TEST(Win32Platform, DpiAwarenessIsTheNewestTheSystemAccepts) {
  struct Case {
    // The first three say which functions the system has, the next four what each would answer if
    // asked.
    bool hasContext, hasShcore, hasSystem;
    bool v2, v1, shcore, system;
    DpiAwareness expected;
    std::vector<std::string> attempts;
  };
  // The search goes from newest to oldest and stops at the first success. In the third row both
  // contexts are refused and shcore accepts, so "system" is not asked. In the last row everything
  // would accept but no function is there, so nothing is called.
  const Case cases[] = {
      {true, true, true, true, true, true, true, DpiAwareness::PerMonitorV2, {"context v2"}},
      // Windows 10 before 1703: the function without version 2.
      {true, true, true, false, true, true, true, DpiAwareness::PerMonitor, {"context v2", "context v1"}},
      {true, true, true, false, false, true, true, DpiAwareness::PerMonitorShcore,
       {"context v2", "context v1", "shcore 2"}},
      // Windows 8.1, then Vista.
      {false, true, true, false, false, true, true, DpiAwareness::PerMonitorShcore, {"shcore 2"}},
      {false, false, true, false, false, false, true, DpiAwareness::System, {"system"}},
      {true, true, true, false, false, false, false, DpiAwareness::Unchanged,
       {"context v2", "context v1", "shcore 2", "system"}},
      {false, false, false, true, true, true, true, DpiAwareness::Unchanged, {}},
  };
  for (const Case& c : cases) {
    dpiAttempts.clear();
    // Copies the case's four answers into the fakes' globals in one assignment; the order on both
    // sides has to match.
    std::tie(acceptV2, acceptV1, acceptShcore, acceptSystem) = std::tie(c.v2, c.v1, c.shcore, c.system);
    DpiAwarenessFunctions functions;
    if (c.hasContext) functions.setContext = fakeSetContext;
    if (c.hasShcore) functions.setShcoreAwareness = fakeSetShcore;
    if (c.hasSystem) functions.setSystemAware = fakeSetSystemAware;
    EXPECT_EQ(makeProcessDpiAware(functions), c.expected) << ::testing::PrintToString(c.attempts);
    EXPECT_EQ(dpiAttempts, c.attempts);
  }
}

TEST(Win32Platform, ProcessIsPerMonitorAwareAndV2WhereTheSystemKnowsIt) {
  // The test program made itself aware at start, as qovin.exe does.
  ASSERT_NE(systemDpiAwarenessFunctions().setContext, nullptr) << "this system lacks SetProcessDpiAwarenessContext";
  if (IsValidDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {
    EXPECT_EQ(test::processDpiAwareness, DpiAwareness::PerMonitorV2);
    EXPECT_TRUE(
        AreDpiAwarenessContextsEqual(GetThreadDpiAwarenessContext(), DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
  } else {
    // Wine 8 knows no version 2 (and makes every process per-monitor aware
    // before it asks); what the program gets must still be per-monitor.
    EXPECT_NE(test::processDpiAwareness, DpiAwareness::Unchanged);
  }
  // A window made now is per-monitor aware either way.
  HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  // This awareness value is the same for versions 1 and 2 of the context, so one check serves both
  // branches above.
  EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(window)), DPI_AWARENESS_PER_MONITOR_AWARE);
  DestroyWindow(window);
}

TEST(Win32Platform, FixedCopyModeSetsTheBrowserFolderBesideTheExecutable) {
  // A value inherited from the environment would make the first check fail, which wants the
  // variable still absent after a mode that does not set it.
  SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
  applyRuntimeInstallMode(RuntimeInstall{RuntimeInstallMode::DownloadBootstrapperSilently, "ignored"});
  EXPECT_EQ(GetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr, 0), 0u);

  applyRuntimeInstallMode(RuntimeInstall{RuntimeInstallMode::FixedCopy, "runtime"});
  wchar_t value[MAX_PATH * 2] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", value, MAX_PATH * 2), 0u);
  wchar_t exe[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring folder(exe);
  // Cuts the path at its last backslash: `C:\build\tests.exe` becomes `C:\build`, to which the
  // configured folder name is added.
  folder.resize(folder.find_last_of(L'\\'));
  EXPECT_EQ(std::wstring(value), folder + L"\\runtime");
  // The environment belongs to the whole process, so the variable is removed again before other
  // tests run.
  SetEnvironmentVariableW(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", nullptr);
}

TEST(IcuSystem32, LoadsFromSystem32OrFailsWithoutADialog) {
  // The test's own probe of System32 decides which of the two outcomes is right on this machine.
  HMODULE present = LoadLibraryExW(L"icu.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  auto loaded = loadIcu();
  if (present != nullptr) {
    ASSERT_TRUE(loaded.ok()) << loaded.error().describe();
    EXPECT_NE(loaded.value()->regexOpen, nullptr);
    EXPECT_NE(loaded.value()->idnaNameToAsciiUtf8, nullptr);
  } else {
    ASSERT_FALSE(loaded.ok());
    // `rfind` with position 0 can match only at the start, so this checks the beginning of the
    // text and leaves the rest, the system's reason, open.
    EXPECT_EQ(loaded.error().describe().rfind("failed to load the system's icu.dll", 0), 0u)
        << loaded.error().describe();
    // The same answer every time.
    EXPECT_EQ(loadIcu().error(), loaded.error());
  }
}

TEST(WindowIcon, BufferChecks) {
  // Seven bytes fail both rules, as 1 by 2 pixels need eight; the expected text shows that
  // divisibility is checked first. Twelve bytes are three whole pixels where 2 by 2 needs four,
  // and sixteen fit.
  EXPECT_EQ(checkIconBuffer(RgbaImage{std::vector<std::uint8_t>(7), 1, 2}).error().describe(),
            "the icon's RGBA buffer length is not divisible by 4");
  EXPECT_EQ(checkIconBuffer(RgbaImage{std::vector<std::uint8_t>(12), 2, 2}).error().describe(),
            "the icon's dimensions do not match its pixels: expected 4 pixels, found 3");
  EXPECT_TRUE(checkIconBuffer(RgbaImage{std::vector<std::uint8_t>(16), 2, 2}).ok());
  EXPECT_FALSE(createIconFromRgba(RgbaImage{std::vector<std::uint8_t>(12), 2, 2}).ok());
}

TEST(FileDrop, ReportsHoveredDroppedAndCancelledWithPaths) {
  test::RecordingListener listener;
  auto target = FileDropTarget::create([&](WindowEvent& event) { listener.onWindowEvent("main", event); });
  // The second path has letters outside ASCII, so the expected events also check the conversion
  // from wide text to UTF-8.
  test::FileDataObject files({L"C:\\docs\\a.txt", L"C:\\图片\\b.png"});
  test::FileDataObject nothing({});
  DWORD effect = DROPEFFECT_COPY;
  target->DragEnter(&files, 0, POINTL{1, 1}, &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  target->DragLeave();
  target->DragEnter(&files, 0, POINTL{1, 1}, &effect);
  target->Drop(&files, 0, POINTL{1, 1}, &effect);
  // A drag without files is answered with no effect and reports nothing, neither on entering nor
  // on leaving. That is why the list below ends with the drop and has no second "drop-cancelled".
  target->DragEnter(&nothing, 0, POINTL{1, 1}, &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  target->DragLeave();
  EXPECT_EQ(listener.events, (std::vector<std::string>{
                                 "main:drop-hovered C:\\docs\\a.txt C:\\图片\\b.png",
                                 "main:drop-cancelled",
                                 "main:drop-hovered C:\\docs\\a.txt C:\\图片\\b.png",
                                 "main:dropped C:\\docs\\a.txt C:\\图片\\b.png",
                             }));
  // After this the target still accepts calls but no longer reports them: the count stays at four.
  target->detach();
  target->DragEnter(&files, 0, POINTL{1, 1}, &effect);
  EXPECT_EQ(listener.events.size(), 4u);
}

TEST(FileDrop, TheEffectIsACopyOrALinkTheSourceAllowsAndNeverAMove) {
  auto target = FileDropTarget::create([](WindowEvent&) {});
  test::FileDataObject files({L"C:\\docs\\a.txt"});
  struct Case {
    DWORD allowed, expected;
  };
  // Copy wins where the source allows it, and link is taken only without copy. With move alone
  // there is nothing left to agree on, so the answer is none.
  const Case cases[] = {
      {DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK, DROPEFFECT_COPY},
      // A source told "moved" may delete its originals.
      {DROPEFFECT_MOVE, DROPEFFECT_NONE},
      {DROPEFFECT_LINK | DROPEFFECT_MOVE, DROPEFFECT_LINK},
      {DROPEFFECT_NONE, DROPEFFECT_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.allowed);
    // The effect goes both ways: the call reads what the source allows and overwrites it with the
    // choice. It is therefore set anew before each of the three calls, or the next would see only
    // the last answer.
    DWORD effect = c.allowed;
    target->DragEnter(&files, 0, POINTL{1, 1}, &effect);
    EXPECT_EQ(effect, c.expected);
    effect = c.allowed;
    // DragOver is given no data object, so the target has to remember from DragEnter that the drag
    // carries files.
    target->DragOver(0, POINTL{2, 2}, &effect);
    EXPECT_EQ(effect, c.expected);
    effect = c.allowed;
    target->Drop(&files, 0, POINTL{2, 2}, &effect);
    EXPECT_EQ(effect, c.expected);
  }
  target->detach();
}

}  // namespace
}  // namespace qovin::win32
