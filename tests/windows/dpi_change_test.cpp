// A window moving to a monitor of another DPI, as Windows 10 1703 and later
// tell it: first WM_GETDPISCALEDSIZE, then WM_DPICHANGED with a suggested
// rectangle; normal, maximized and minimized windows.
#include <gtest/gtest.h>

#include "window/win32/dpi.h"
#include "window_test_fixture.h"

namespace qovin::win32 {
namespace {

using test::mainEntry;

class DpiChangeTest : public test::WindowTest {
 protected:
  // The outer size around a 1200 x 900 client area (800 x 600 logical) at
  // 144 DPI, with the window's styles.
  static PhysicalSize outerSizeAt144Dpi(HWND hwnd) {
    RECT outer{0, 0, 1200, 900};
    adjustWindowRectForDpi(outer, static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE)),
                           static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE)), 144);
    return {static_cast<std::uint32_t>(outer.right - outer.left), static_cast<std::uint32_t>(outer.bottom - outer.top)};
  }
  // The main window with a logical client area of 800 x 600.
  std::unique_ptr<Win32Window> openAt800By600() {
    WindowEntry entry = mainEntry();
    entry.width = 800;
    entry.height = 600;
    return open(entry);
  }
};

TEST_F(DpiChangeTest, ScaleFactorChangeKeepsTheLogicalClientSize) {
  auto window = openAt800By600();
  ASSERT_TRUE(window);
  HWND hwnd = window->hwnd();
  // Windows first asks for the size the window wants at the new DPI: the
  // outer size whose client area is 1200 x 900 there.
  const PhysicalSize expected = outerSizeAt144Dpi(hwnd);
  SIZE wanted{1, 1};
  EXPECT_TRUE(SendMessageW(hwnd, WM_GETDPISCALEDSIZE, 144, reinterpret_cast<LPARAM>(&wanted)));
  EXPECT_EQ(wanted.cx, static_cast<LONG>(expected.width));
  EXPECT_EQ(wanted.cy, static_cast<LONG>(expected.height));
  // ...and then suggests a rectangle of that size, which the window takes.
  RECT suggested{10, 20, 10 + wanted.cx, 20 + wanted.cy};
  SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  ASSERT_GE(listener.events.size(), 2u);
  EXPECT_EQ(listener.events.front(), "main:scale 1.5 1200x900");
  EXPECT_EQ(value(window->scaleFactor()), 1.5);
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  EXPECT_TRUE(EqualRect(&outer, &suggested));
  const PhysicalSize client = value(window->innerSize());
  EXPECT_TRUE(saw("main:resized " + std::to_string(client.width) + "x" + std::to_string(client.height)));
}

TEST_F(DpiChangeTest, ScaleFactorChangeKeepsAMaximizedWindowMaximizedAndAMinimizedOneSized) {
  auto window = openAt800By600();
  ASSERT_TRUE(window);
  HWND hwnd = window->hwnd();

  ShowWindow(hwnd, SW_MAXIMIZE);
  test::pumpMessages();
  ASSERT_TRUE(IsZoomed(hwnd));
  RECT suggested{};
  GetWindowRect(hwnd, &suggested);  // the monitor's rectangle stays the suggestion
  SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&suggested));
  test::pumpMessages();
  EXPECT_TRUE(IsZoomed(hwnd));
  RECT outer{};
  GetWindowRect(hwnd, &outer);
  EXPECT_TRUE(EqualRect(&outer, &suggested)) << outer.left << "," << outer.top << "," << outer.right << ","
                                              << outer.bottom;

  // Back at 96 DPI and restored, then minimized: the page hears of the
  // restored size, never of the minimized window's empty client area.
  SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(96, 96), reinterpret_cast<LPARAM>(&suggested));
  ShowWindow(hwnd, SW_RESTORE);
  ShowWindow(hwnd, SW_MINIMIZE);
  test::pumpMessages();
  ASSERT_TRUE(IsIconic(hwnd));
  listener.events.clear();
  RECT anywhere{0, 0, 300, 200};
  SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(144, 144), reinterpret_cast<LPARAM>(&anywhere));
  test::pumpMessages();
  EXPECT_TRUE(IsIconic(hwnd));
  EXPECT_TRUE(saw("main:scale 1.5 1200x900"));
  for (const auto& event : listener.events) EXPECT_EQ(event.find(" 0x0"), std::string::npos) << event;
  // Restored, it has the outer size of that client area at the new DPI.
  // (Wine draws the frame at 96 DPI, so its client area is off by the
  // frame's growth; the outer size is what the window was given.)
  ShowWindow(hwnd, SW_RESTORE);
  test::pumpMessages();
  EXPECT_EQ(value(window->outerSize()), outerSizeAt144Dpi(hwnd));
}

}  // namespace
}  // namespace qovin::win32
