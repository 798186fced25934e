// The Win32 main window on a real window system (Wine under a virtual
// display): class, styles, size, placement, icon, flags, events and queries.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>

#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "fake_com.h"
#include "test_support.h"
#include "window_test_fixture.h"
#include "window/win32/dpi.h"
#include "window/win32/monitors.h"
#include "window/win32/taskbar.h"
#include "window/win32/theme.h"
#include "window/win32/win32_window.h"
#include "window/win32/window_rules.h"

namespace qovin::win32 {
namespace {

using test::defaultIcon;
using test::mainEntry;
using test::WindowTest;

// The class is looked up by name under this module, and the name is then read back from the
// window's handle, so both the registration and its use are checked.
TEST_F(WindowTest, ClassStylesAndTitle) {
  auto window = open(mainEntry());
  ASSERT_TRUE(window);
  WNDCLASSEXW info{};
  info.cbSize = sizeof(info);
  ASSERT_TRUE(GetClassInfoExW(GetModuleHandleW(nullptr), L"Window Class", &info));
  EXPECT_EQ(info.style, static_cast<UINT>(CS_HREDRAW | CS_VREDRAW | CS_OWNDC));
  EXPECT_EQ(info.hIcon, nullptr);
  EXPECT_EQ(info.hCursor, nullptr);
  EXPECT_EQ(info.hbrBackground, nullptr);
  wchar_t className[64] = {};
  GetClassNameW(window->hwnd(), className, 64);
  EXPECT_STREQ(className, L"Window Class");

  const WindowStyles expected = stylesFor(mainEntry());
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window->hwnd(), GWL_STYLE));
  const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window->hwnd(), GWL_EXSTYLE));
  // Masking with the expected bits allows extra ones: the window is visible by now, for instance,
  // and WS_VISIBLE is not among the bits stylesFor gives.
  EXPECT_EQ(style & expected.style, expected.style);
  EXPECT_EQ(exStyle & expected.exStyle, expected.exStyle);
  EXPECT_EQ(GetMenu(window->hwnd()), nullptr);
  EXPECT_EQ(value(window->title()), "QOVIN智能助手");
  EXPECT_EQ(window->label(), "main");
}

TEST_F(WindowTest, ClientAreaIs1440By900At96Dpi) {
  auto window = open(mainEntry());
  ASSERT_TRUE(window);
  EXPECT_EQ(dpiForWindow(window->hwnd()), 96u);
  EXPECT_EQ(value(window->scaleFactor()), 1.0);
  EXPECT_EQ(value(window->innerSize()), (PhysicalSize{1440, 900}));
  const PhysicalSize outer = value(window->outerSize());
  EXPECT_GT(outer.width, 1440u);
  EXPECT_GT(outer.height, 900u);
  // The client area lies inside the frame.
  const PhysicalPosition inner = value(window->innerPosition());
  const PhysicalPosition outerPosition = value(window->outerPosition());
  // The caption pushes the client area down, so y has to differ, while x may be equal.
  EXPECT_GE(inner.x, outerPosition.x);
  EXPECT_GT(inner.y, outerPosition.y);
}

TEST_F(WindowTest, DefaultPlacementIsNotCentredUnlessAsked) {
  auto window = open(mainEntry());
  ASSERT_TRUE(window);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(window->hwnd(), MONITOR_DEFAULTTONEAREST), &monitor));
  // The expected spot is taken from the whole monitor, not the work area, and from the client size
  // without the frame: on a 1920 by 1080 monitor at the origin it would be 240,90.
  const PhysicalPosition centred = centredPosition(monitor.rcMonitor, {1440, 900});
  EXPECT_NE(value(window->outerPosition()), centred);

  WindowEntry centredEntry = mainEntry();
  centredEntry.label = "centred";
  centredEntry.center = true;
  auto other = open(centredEntry);
  ASSERT_TRUE(other);
  EXPECT_EQ(value(other->outerPosition()), centred);
}

TEST_F(WindowTest, SmallIconHoldsThePixelsInBlueGreenRedOrderAndNoLargeIcon) {
  auto window = open(mainEntry());
  ASSERT_TRUE(window);
  auto icon = reinterpret_cast<HICON>(SendMessageW(window->hwnd(), WM_GETICON, ICON_SMALL, 0));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(SendMessageW(window->hwnd(), WM_GETICON, ICON_BIG, 0), 0);

  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(icon, &info));
  BITMAPINFO format{};
  format.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  format.bmiHeader.biWidth = 256;
  format.bmiHeader.biHeight = -256;  // top row first
  format.bmiHeader.biPlanes = 1;
  // At 32 bits a row takes 256 * 4 = 1024 bytes with no padding, so GetDIBits writes 1024 * 256 =
  // 262144 bytes and the buffer must hold at least that many.
  format.bmiHeader.biBitCount = 32;
  format.bmiHeader.biCompression = BI_RGB;
  std::vector<std::uint8_t> bits(kDefaultIconBytes);
  HDC screen = GetDC(nullptr);
  const int rows = GetDIBits(screen, info.hbmColor, 0, 256, bits.data(), &format, DIB_RGB_COLORS);
  // GetIconInfo made copies of both bitmaps, which the caller has to delete. This is done before
  // the row count is asserted, because a failed ASSERT returns from the test at once and would
  // leak them.
  ReleaseDC(nullptr, screen);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  ASSERT_EQ(rows, 256);
  std::size_t mismatches = 0;
  for (std::size_t i = 0; i < kDefaultIconBytes; i += 4) {
    // The bitmap holds blue, green, red, alpha, and the source array has red first: source bytes
    // 10, 20, 30, 255 must come back as 30, 20, 10, 255.
    const bool same = bits[i] == kDefaultIconRgba[i + 2] && bits[i + 1] == kDefaultIconRgba[i + 1] &&
                      bits[i + 2] == kDefaultIconRgba[i] && bits[i + 3] == kDefaultIconRgba[i + 3];
    if (!same) ++mismatches;
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST_F(WindowTest, PositionAndMinimumPairs) {
  WindowEntry entry = mainEntry();
  entry.width = 640;
  entry.height = 480;
  entry.x = 120.0;
  entry.y = 70.0;
  entry.minWidth = 800.0;
  entry.minHeight = 500.0;
  auto window = open(entry);
  ASSERT_TRUE(window);
  EXPECT_EQ(value(window->outerPosition()), (PhysicalPosition{120, 70}));
  // 640 by 480 lies under the 800 by 500 minimum in both directions, so the client area opens at
  // the minimum.
  EXPECT_EQ(value(window->innerSize()), (PhysicalSize{800, 500}));

  WindowEntry halves = mainEntry();
  halves.label = "halves";
  halves.width = 640;
  halves.height = 480;
  halves.x = 120.0;        // no y: no move
  halves.minWidth = 800.0;  // no minHeight: no minimum
  auto other = open(halves);
  ASSERT_TRUE(other);
  EXPECT_EQ(value(other->innerSize()), (PhysicalSize{640, 480}));
  EXPECT_NE(value(other->outerPosition()).x, 120);
}

TEST_F(WindowTest, ThePairsBoundTheUsersResizing) {
  WindowEntry entry = mainEntry();
  entry.width = 800;
  entry.height = 600;
  entry.minWidth = 700.0;
  entry.minHeight = 500.0;
  entry.maxWidth = 900.0;
  entry.maxHeight = 650.0;
  auto window = open(entry);
  ASSERT_TRUE(window);
  const PhysicalSize outer = value(window->outerSize());
  // The opening size lies within both limits, so the client area is 800 by 600 and the rest of the
  // outer size is frame. Tracking limits are outer sizes, so this frame is added to each of the
  // four limits: a client minimum of 700 becomes 700 + frameWidth.
  const LONG frameWidth = static_cast<LONG>(outer.width) - 800;
  const LONG frameHeight = static_cast<LONG>(outer.height) - 600;
  MINMAXINFO info{};
  SendMessageW(window->hwnd(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(info.ptMinTrackSize.x, 700 + frameWidth);
  EXPECT_EQ(info.ptMinTrackSize.y, 500 + frameHeight);
  EXPECT_EQ(info.ptMaxTrackSize.x, 900 + frameWidth);
  EXPECT_EQ(info.ptMaxTrackSize.y, 650 + frameHeight);
  // 100 by 100 is an outer size far below the minimum, and a sizable window is held to its
  // tracking limits here too, so the client area ends at 700 by 500.
  SetWindowPos(window->hwnd(), nullptr, 0, 0, 100, 100, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(value(window->innerSize()), (PhysicalSize{700, 500}));
}

TEST_F(WindowTest, FullscreenIsBorderlessOnTheMonitor) {
  WindowEntry entry = mainEntry();
  entry.fullscreen = true;
  auto window = open(entry);
  ASSERT_TRUE(window);
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window->hwnd(), GWL_STYLE));
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_SIZEBOX | WS_MINIMIZEBOX | WS_MAXIMIZEBOX), 0u);
  EXPECT_TRUE(value(window->isFullscreen()));
  EXPECT_FALSE(value(window->isDecorated()));
  const MonitorInfo monitor = *value(window->currentMonitor());
  EXPECT_EQ(value(window->outerPosition()), monitor.position);
  EXPECT_EQ(value(window->outerSize()), monitor.size);
}

TEST_F(WindowTest, TaskbarButtonIsAddedAndDeletedForThisWindow) {
  auto window = open(mainEntry());
  ASSERT_TRUE(window);
  const std::string hwnd = std::to_string(reinterpret_cast<std::uintptr_t>(window->hwnd()));
  std::vector<std::string> calls;
  test::FakeCom taskbar("taskbar list", calls);
  HRESULT addTabResult = S_OK;
  // Calls are told apart by their slot in the COM method table: 0 to 2 belong to IUnknown, and 3,
  // 4 and 5 are HrInit, AddTab and DeleteTab of ITaskbarList. Other slots answer E_NOTIMPL.
  taskbar.onCall = [&](int slot, void** a) -> HRESULT {
    const char* names[] = {"HrInit", "AddTab", "DeleteTab"};
    if (slot < 3 || slot > 5) return E_NOTIMPL;
    std::string call = names[slot - 3];
    if (slot > 3) call += "(" + std::to_string(reinterpret_cast<std::uintptr_t>(a[0])) + ")";
    calls.push_back(call);
    return slot == 4 ? addTabResult : S_OK;
  };
  auto& list = *taskbar.as<ITaskbarList>();
  EXPECT_TRUE(applyTaskbarButton(list, window->hwnd(), TaskbarButton::Show).ok());
  EXPECT_TRUE(applyTaskbarButton(list, window->hwnd(), TaskbarButton::Hide).ok());
  // HrInit comes before the request both times, since a taskbar list has to be initialised before
  // its other methods are used.
  EXPECT_EQ(calls, (std::vector<std::string>{"HrInit", "AddTab(" + hwnd + ")", "HrInit", "DeleteTab(" + hwnd + ")"}));

  addTabResult = E_FAIL;
  EXPECT_EQ(applyTaskbarButton(list, window->hwnd(), TaskbarButton::Show).error().describe(), "AddTab failed");
  // The count ends at 1 even after the failed call, so no reference to the list was kept.
  EXPECT_EQ(taskbar.refs, 1u);
  // The system's own list takes both requests.
  EXPECT_TRUE(applyTaskbarButton(window->hwnd(), TaskbarButton::Hide).ok());
  EXPECT_TRUE(applyTaskbarButton(window->hwnd(), TaskbarButton::Show).ok());
}

TEST_F(WindowTest, CloseRequestKeptOpenThenAllowed) {
  auto window = open(mainEntry());
  ASSERT_TRUE(window);
  HWND hwnd = window->hwnd();
  listener.keepOpen = true;
  // SendMessageW returns only after the window has handled WM_CLOSE, so the outcome can be checked
  // without pumping messages.
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(listener.events, std::vector<std::string>{"main:close-requested"});

  listener.events.clear();
  listener.keepOpen = false;
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(hwnd));
  ASSERT_FALSE(listener.events.empty());
  // Only the first and last events are fixed; others, such as a loss of focus, may come in
  // between.
  EXPECT_EQ(listener.events.front(), "main:close-requested");
  EXPECT_EQ(listener.events.back(), "main:destroyed");
  // The Win32Window object outlives its native window, and its queries then return an error
  // instead of stale values.
  EXPECT_FALSE(window->title().ok());
  EXPECT_FALSE(window->innerSize().ok());
}

TEST_F(WindowTest, ThePagesOwnCloseDestroysWithoutARequest) {
  auto window = open(mainEntry());
  ASSERT_TRUE(window);
  HWND hwnd = window->hwnd();
  // The message is posted, so nothing happens until pumpMessages takes it from the queue; it skips
  // the question that WM_CLOSE puts to the listener.
  PostMessageW(hwnd, kMsgDestroyWithoutRequest, 0, 0);
  test::pumpMessages();
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(saw("main:close-requested"));
  EXPECT_TRUE(saw("main:destroyed"));
}

TEST_F(WindowTest, TheCoreMayDropTheWindowWhileItReportsDestroyed) {
  auto window = open(mainEntry());
  ASSERT_TRUE(window);
  HWND hwnd = window->hwnd();
  // The callback destroys the Win32Window while WM_CLOSE is still being handled, so the window's
  // code must not touch the object once it has reported destroyed.
  listener.onDestroyed = [&] { window.reset(); };
  SendMessageW(hwnd, WM_CLOSE, 0, 0);
  EXPECT_FALSE(window);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(WindowTest, ResizeMoveAndFocusEventsInPhysicalPixels) {
  auto window = open(mainEntry());
  ASSERT_TRUE(window);
  HWND hwnd = window->hwnd();
  SetWindowPos(hwnd, nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER);
  // 900 by 700 is the outer size, but the event carries the client size, so the expected text is
  // built from innerSize.
  const PhysicalSize client = value(window->innerSize());
  EXPECT_TRUE(saw("main:resized " + std::to_string(client.width) + "x" + std::to_string(client.height)));
  SetWindowPos(hwnd, nullptr, 33, 44, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_TRUE(saw("main:moved 33,44"));

  WindowEntry otherEntry = mainEntry();
  otherEntry.label = "other";
  auto other = open(otherEntry);
  ASSERT_TRUE(other);
  listener.events.clear();
  // Activating the first window takes the focus from the second, so one call has to produce an
  // event from each.
  SetActiveWindow(hwnd);
  test::pumpMessages();
  EXPECT_TRUE(saw("main:focused true"));
  EXPECT_TRUE(saw("other:focused false"));
}

// Puts a DWORD value of the current user back as it was (or removes it)
// when the test ends, however it ends: the Wine prefix outlives the test.
class RestoredUserValue {
 public:
  // original_ stays empty unless a DWORD could be read, and the destructor takes an empty one as a
  // value to remove.
  RestoredUserValue(const wchar_t* key, const wchar_t* name) : key_(key), name_(name) {
    DWORD size = sizeof(DWORD);
    DWORD value = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key, name, RRF_RT_REG_DWORD, nullptr, &value, &size) == ERROR_SUCCESS) {
      original_ = value;
    }
  }
  RestoredUserValue(const RestoredUserValue&) = delete;
  RestoredUserValue& operator=(const RestoredUserValue&) = delete;
  ~RestoredUserValue() {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key_, 0, KEY_SET_VALUE, &handle) != ERROR_SUCCESS) return;
    // The test is for presence, not for the number, so a stored 0 is written back rather than
    // deleted.
    if (original_) {
      RegSetValueExW(handle, name_, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&*original_), sizeof(DWORD));
    } else {
      RegDeleteValueW(handle, name_);
    }
    RegCloseKey(handle);
  }

 private:
  // The pointers are kept without a copy of the text, so both strings must outlive this object.
  const wchar_t* key_;
  const wchar_t* name_;
  std::optional<DWORD> original_;
};

TEST_F(WindowTest, FollowsTheSystemThemeUnlessForced) {
  const wchar_t* key = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
  // This has to come before the first setAppsLight, or the test's own value would be taken for the
  // original and put back.
  RestoredUserValue restored(key, L"AppsUseLightTheme");
  auto setAppsLight = [&](DWORD light) {
    HKEY handle = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &handle, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(handle, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&light), sizeof(light));
    RegCloseKey(handle);
  };
  setAppsLight(1);
  auto window = open(mainEntry());
  WindowEntry forcedEntry = mainEntry();
  forcedEntry.label = "forced";
  forcedEntry.theme = Theme::Light;
  auto forced = open(forcedEntry);
  ASSERT_TRUE(window && forced);
  EXPECT_EQ(value(window->theme()), Theme::Light);

  setAppsLight(0);
  EXPECT_EQ(systemTheme(), Theme::Dark);
  // The caption is repainted with the change (a recalculated frame), not at
  // the next activation.
  static int frameRecalculations = 0;
  // The subclass callback must be a plain function pointer, so its lambda cannot capture and the
  // counter is static. It is reset because a static keeps its value when the test is repeated in
  // one process.
  frameRecalculations = 0;
  SetWindowSubclass(
      window->hwnd(),
      [](HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR) -> LRESULT {
        // WM_NCCALCSIZE arrives with wParam TRUE when an existing frame is recalculated, as after
        // SetWindowPos with SWP_FRAMECHANGED.
        if (message == WM_NCCALCSIZE && wParam == TRUE) ++frameRecalculations;
        return DefSubclassProc(hwnd, message, wParam, lParam);
      },
      7, 0);
  // Writing the registry notifies no window, so the message that Windows sends for a colour change
  // is sent by hand, to both windows.
  SendMessageW(window->hwnd(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
  SendMessageW(forced->hwnd(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
  // The single event shows that the forced window, which got the same message, reported nothing.
  EXPECT_EQ(listener.events, std::vector<std::string>{"main:theme dark"});
  EXPECT_GE(frameRecalculations, 1);
  EXPECT_EQ(value(window->theme()), Theme::Dark);
  EXPECT_EQ(value(forced->theme()), Theme::Light);
  // Unchanged setting: no second event.
  SendMessageW(window->hwnd(), WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"ImmersiveColorSet"));
  EXPECT_EQ(listener.events.size(), 1u);
}

TEST_F(WindowTest, FlagQueries) {
  auto window = open(mainEntry());
  ASSERT_TRUE(window);
  EXPECT_TRUE(value(window->isDecorated()));
  EXPECT_TRUE(value(window->isResizable()));
  EXPECT_TRUE(value(window->isMaximizable()));
  EXPECT_TRUE(value(window->isMinimizable()));
  EXPECT_TRUE(value(window->isClosable()));
  EXPECT_TRUE(value(window->isVisible()));
  EXPECT_FALSE(value(window->isFullscreen()));
  EXPECT_FALSE(value(window->isMaximized()));
  EXPECT_FALSE(value(window->isMinimized()));
  ShowWindow(window->hwnd(), SW_MAXIMIZE);
  EXPECT_TRUE(value(window->isMaximized()));
  ShowWindow(window->hwnd(), SW_MINIMIZE);
  EXPECT_TRUE(value(window->isMinimized()));

  WindowEntry fixed = mainEntry();
  fixed.label = "fixed";
  fixed.resizable = false;
  fixed.minimizable = false;
  fixed.closable = false;
  fixed.visible = false;
  auto other = open(fixed);
  ASSERT_TRUE(other);
  EXPECT_FALSE(value(other->isResizable()));
  // maximizable was left alone; turning off resizable is enough to drop the maximize box.
  EXPECT_FALSE(value(other->isMaximizable()));
  EXPECT_FALSE(value(other->isMinimizable()));
  EXPECT_FALSE(value(other->isClosable()));
  EXPECT_FALSE(value(other->isVisible()));
}

TEST_F(WindowTest, MonitorQueries) {
  auto window = open(mainEntry());
  ASSERT_TRUE(window);
  const auto monitors = value(window->availableMonitors());
  ASSERT_FALSE(monitors.empty());
  const auto primary = value(window->primaryMonitor());
  ASSERT_TRUE(primary);
  EXPECT_EQ(primary->position, (PhysicalPosition{0, 0}));
  EXPECT_EQ(primary->size, (PhysicalSize{static_cast<std::uint32_t>(GetSystemMetrics(SM_CXSCREEN)),
                                         static_cast<std::uint32_t>(GetSystemMetrics(SM_CYSCREEN))}));
  EXPECT_EQ(primary->scaleFactor, 1.0);
  EXPECT_TRUE(primary->name.has_value());
  EXPECT_NE(std::find(monitors.begin(), monitors.end(), *primary), monitors.end());
  // This holds when the default placement opens the window on the primary monitor.
  EXPECT_EQ(value(window->currentMonitor()), primary);
}

TEST_F(WindowTest, QueriesWithoutAWebView) {
  auto window = open(mainEntry());
  ASSERT_TRUE(window);
  // Nothing here creates a web view, so both calls must come back with an error result.
  EXPECT_FALSE(window->currentUrl().ok());
  EXPECT_FALSE(window->evaluateScript(PageScript::forSite(*Url::parse("https://app.example/"), "1")).ok());
}

}  // namespace
}  // namespace qovin::win32
