// The host's drop targets on the engine's windows: file drags are the
// host's, other drags the page's; windows without a target of their own are
// left to OLE's walk up to an ancestor; a target the host cannot vouch for is
// replaced, never called; a drag crossing from one engine window to another
// is one hover; and no effect ever tells the source that its files moved.
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "file_data_object.h"
#include "web_view_host_fixture.h"
#include "window/win32/webview2/drop_takeover.h"

namespace qovin::win32 {
namespace {

using test::FakeCom;
using test::FileDataObject;
using test::WebViewHostTest;

constexpr DWORD kAnyEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;

void pointerAwayFromTheWindow() { SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1); }

void pointerOver(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  SetCursorPos((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
}

// Runs the thread's messages, timers included, for `milliseconds` or until
// `done` holds.
void pumpFor(DWORD milliseconds, const std::function<bool()>& done = [] { return false; }) {
  const ULONGLONG end = GetTickCount64() + milliseconds;
  while (GetTickCount64() < end && !done()) {
    test::pumpMessages();
    Sleep(10);
  }
}

class DropTakeoverTest : public WebViewHostTest {
 protected:
  void openWithFileDrop() {
    PendingWindow pending = pendingFor("host://localhost/index.html");
    pending.entry.fileDrop = true;
    open(pending);
  }
  void rescan() {
    PostMessageW(window->hwnd(), kMsgRescanDropTargets, 0, 0);
    test::pumpMessages();
  }
};

TEST_F(DropTakeoverTest, FileDragsOnTheEnginesWindowsAreTheHostsAndOtherDragsThePages) {
  openWithFileDrop();
  pointerAwayFromTheWindow();  // a leave is then the end of the drag
  ASSERT_EQ(engine.childWindows.size(), 1u);  // made before the controller completed
  HWND early = engine.childWindows[0];
  HWND late = engine.createChildWindow();  // made while the page runs
  ASSERT_NE(late, nullptr);
  test::pumpMessages();

  struct Drag {
    std::vector<std::wstring> files;
    bool dropped;  // else the pointer leaves
    std::vector<std::string> hostEvents;
    std::vector<std::string> engineCalls;
    DWORD effect;
  };
  const std::vector<std::string> none;
  const Drag drags[] = {
      {{L"C:\\docs\\a.txt"}, false, {"main:drop-hovered C:\\docs\\a.txt", "main:drop-cancelled"}, none,
       DROPEFFECT_COPY},
      {{L"C:\\docs\\a.txt"}, true, {"main:drop-hovered C:\\docs\\a.txt", "main:dropped C:\\docs\\a.txt"}, none,
       DROPEFFECT_COPY},
      // A link or text: the page's own drag and drop, through the engine.
      {{}, true, none,
       {"engine drop target.DragEnter", "engine drop target.DragOver", "engine drop target.Drop"}, DROPEFFECT_LINK},
      {{}, false, none,
       {"engine drop target.DragEnter", "engine drop target.DragOver", "engine drop target.DragLeave"},
       DROPEFFECT_LINK},
  };
  for (HWND child : {early, late}) {
    IDropTarget* target = registeredDropTarget(child);
    ASSERT_NE(target, nullptr);
    EXPECT_NE(target, engine.dropTarget.as<IDropTarget>());
    for (const Drag& drag : drags) {
      FileDataObject data(drag.files);
      listener.events.clear();
      engine.log.clear();
      DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
      EXPECT_EQ(target->DragEnter(&data, 0, POINTL{5, 5}, &effect), S_OK);
      EXPECT_EQ(effect, drag.effect);
      effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
      EXPECT_EQ(target->DragOver(0, POINTL{6, 6}, &effect), S_OK);
      EXPECT_EQ(effect, drag.effect);
      if (drag.dropped) {
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        EXPECT_EQ(target->Drop(&data, 0, POINTL{6, 6}, &effect), S_OK);
        EXPECT_EQ(effect, drag.effect);
      } else {
        EXPECT_EQ(target->DragLeave(), S_OK);
      }
      EXPECT_EQ(listener.events, drag.hostEvents);
      EXPECT_EQ(engine.log, drag.engineCalls);
      EXPECT_EQ(data.refs, 1u) << "the dragged data is held after the drag ended";
    }
  }
  // The engine's own target is kept, one reference for each window taken
  // over, beside the engine's own reference.
  EXPECT_EQ(engine.dropTarget.refs, 3u);
}


TEST_F(DropTakeoverTest, AWindowWithoutATargetIsLeftAloneUntilALaterLookFindsTheEnginesTarget) {
  openWithFileDrop();
  HWND bare = engine.createChildWindow(/*withDropTarget=*/false);
  ASSERT_NE(bare, nullptr);
  test::pumpMessages();
  // Nothing registered there, so OLE's walk goes on to the window's own target.
  EXPECT_EQ(registeredDropTarget(bare), nullptr);
  // The engine can still register its own target there later...
  engine.log.clear();
  engine.registerDropTarget(bare, engine.dropTarget);
  EXPECT_EQ(engine.log, std::vector<std::string>{});
  EXPECT_EQ(registeredDropTarget(bare), engine.dropTarget.as<IDropTarget>());
  // ...which a later look takes over, though no window was created since,
  // keeping it for the page's own drags.
  pumpFor(3 * kLateDropLookMs, [&] { return registeredDropTarget(bare) != engine.dropTarget.as<IDropTarget>(); });
  IDropTarget* router = registeredDropTarget(bare);
  ASSERT_NE(router, engine.dropTarget.as<IDropTarget>());
  FileDataObject text({});
  DWORD effect = kAnyEffect;
  EXPECT_EQ(router->DragEnter(&text, 0, POINTL{5, 5}, &effect), S_OK);
  EXPECT_EQ(router->DragLeave(), S_OK);
  EXPECT_EQ(engine.log, (std::vector<std::string>{"engine drop target.DragEnter", "engine drop target.DragLeave"}));
}

TEST_F(DropTakeoverTest, ATargetThatIsNotAnObjectOfALoadedModuleIsReplacedAndNeverCalled) {
  openWithFileDrop();
  pointerAwayFromTheWindow();
  // An object whose function table lies in heap memory: nothing the host can
  // vouch for as a COM object, though OLE can still hold and release it.
  FakeCom odd("odd drop target", engine.log);
  odd.answers(IID_IDropTarget);
  std::vector<void*> heapTable(odd.vtable, odd.vtable + 128);
  odd.vtable = heapTable.data();
  ASSERT_FALSE(looksLikeComObject(&odd));
  ASSERT_TRUE(looksLikeComObject(&engine.dropTarget));
  HWND child = engine.createChildWindow(/*withDropTarget=*/false);
  engine.registerDropTarget(child, odd);
  ASSERT_EQ(odd.refs, 2u);  // OLE's
  rescan();
  IDropTarget* router = registeredDropTarget(child);
  ASSERT_NE(router, nullptr);
  ASSERT_NE(router, odd.as<IDropTarget>());
  EXPECT_EQ(odd.refs, 1u) << "the replaced target is still referenced";

  engine.log.clear();
  FileDataObject text({});
  DWORD effect = kAnyEffect;
  EXPECT_EQ(router->DragEnter(&text, 0, POINTL{5, 5}, &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  EXPECT_EQ(router->DragLeave(), S_OK);
  FileDataObject files({L"C:\\docs\\a.txt"});
  effect = kAnyEffect;
  EXPECT_EQ(router->DragEnter(&files, 0, POINTL{5, 5}, &effect), S_OK);
  EXPECT_EQ(router->Drop(&files, 0, POINTL{5, 5}, &effect), S_OK);
  EXPECT_EQ(engine.log, std::vector<std::string>{});
  EXPECT_EQ(listener.events, (std::vector<std::string>{"main:drop-hovered C:\\docs\\a.txt", "main:dropped C:\\docs\\a.txt"}));
  window.reset();
  EXPECT_EQ(odd.refs, 1u);
}

TEST_F(DropTakeoverTest, AFileDragCrossingFromOneEngineWindowToAnotherIsOneHover) {
  openWithFileDrop();
  HWND first = engine.childWindows.at(0);
  HWND second = engine.createChildWindow();
  test::pumpMessages();
  IDropTarget* from = registeredDropTarget(first);
  IDropTarget* to = registeredDropTarget(second);
  ASSERT_NE(from, engine.dropTarget.as<IDropTarget>());
  ASSERT_NE(to, engine.dropTarget.as<IDropTarget>());
  FileDataObject files({L"C:\\docs\\a.txt"});
  const std::string hovered = "main:drop-hovered C:\\docs\\a.txt";
  DWORD effect = kAnyEffect;

  // OLE leaves the first window while the pointer is already over the
  // second, then enters the second.
  pointerOver(second);
  EXPECT_EQ(from->DragEnter(&files, 0, POINTL{5, 5}, &effect), S_OK);
  EXPECT_EQ(from->DragLeave(), S_OK);
  EXPECT_EQ(to->DragEnter(&files, 0, POINTL{6, 6}, &effect), S_OK);
  EXPECT_EQ(to->Drop(&files, 0, POINTL{6, 6}, &effect), S_OK);
  pumpFor(2 * kCrossingGraceMs);
  EXPECT_EQ(listener.events, (std::vector<std::string>{hovered, "main:dropped C:\\docs\\a.txt"}));

  // Cancelled over the window (Escape): no enter follows, so the leave is
  // reported once the grace period is over.
  listener.events.clear();
  EXPECT_EQ(from->DragEnter(&files, 0, POINTL{5, 5}, &effect), S_OK);
  EXPECT_EQ(from->DragLeave(), S_OK);
  EXPECT_EQ(listener.events, std::vector<std::string>{hovered});
  pumpFor(10000, [&] { return listener.events.size() > 1; });
  EXPECT_EQ(listener.events, (std::vector<std::string>{hovered, "main:drop-cancelled"}));

  // Leaving for somewhere else ends the hover at once.
  listener.events.clear();
  pointerAwayFromTheWindow();
  EXPECT_EQ(from->DragEnter(&files, 0, POINTL{5, 5}, &effect), S_OK);
  EXPECT_EQ(from->DragLeave(), S_OK);
  EXPECT_EQ(listener.events, (std::vector<std::string>{hovered, "main:drop-cancelled"}));
  EXPECT_EQ(files.refs, 1u);
}

}  // namespace
}  // namespace qovin::win32
