// The window's style, size, pair, centring and resize-edge rules, and the
// web view's navigation target, case by case.
#include <gtest/gtest.h>

#include "window/win32/webview2/web_view_host.h"
#include "window/win32/window_rules.h"
#include "test_support.h"

namespace qovin::win32 {
namespace {

using test::mainEntry;

TEST(WindowRules, StylesFollowTheFlags) {
  // These bits hold for a decorated window. The fullscreen and undecorated rows spell out their
  // bits instead, because both drop the caption and the size box; fullscreen also loses the system
  // menu and the minimize and maximize boxes.
  constexpr DWORD kAlways = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  constexpr DWORD kExAlways = WS_EX_WINDOWEDGE | WS_EX_ACCEPTFILES | WS_EX_APPWINDOW;
  struct Case {
    const char* name;
    std::function<void(WindowEntry&)> change;
    DWORD style;
    DWORD exStyle;
  };
  const Case cases[] = {
      {"main window", [](WindowEntry&) {}, kAlways | WS_SIZEBOX | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, kExAlways},
      {"not resizable: no maximize box either", [](WindowEntry& e) { e.resizable = false; },
       kAlways | WS_MINIMIZEBOX, kExAlways},
      {"not maximizable", [](WindowEntry& e) { e.maximizable = false; }, kAlways | WS_SIZEBOX | WS_MINIMIZEBOX,
       kExAlways},
      {"not minimizable", [](WindowEntry& e) { e.minimizable = false; }, kAlways | WS_SIZEBOX | WS_MAXIMIZEBOX,
       kExAlways},
      {"always on top", [](WindowEntry& e) { e.alwaysOnTop = true; },
       kAlways | WS_SIZEBOX | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, kExAlways | WS_EX_TOPMOST},
      {"fullscreen", [](WindowEntry& e) { e.fullscreen = true; }, WS_CLIPCHILDREN | WS_CLIPSIBLINGS, kExAlways},
      {"undecorated", [](WindowEntry& e) { e.decorated = false; },
       WS_SYSMENU | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, kExAlways},
  };
  for (const Case& c : cases) {
    // Each row starts from a fresh main entry and changes at most one flag, so a difference in the
    // bits comes from that flag alone.
    WindowEntry entry = mainEntry();
    c.change(entry);
    const WindowStyles styles = stylesFor(entry);
    EXPECT_EQ(styles.style, c.style) << c.name;
    EXPECT_EQ(styles.exStyle, c.exStyle) << c.name;
  }
}

// A pair with one half missing counts as absent; with both given, the order is kept, 10 first and
// 20 second.
TEST(WindowRules, PairsApplyOnlyWithBothMembers) {
  EXPECT_FALSE(pairOf(std::nullopt, std::nullopt));
  EXPECT_FALSE(pairOf(10.0, std::nullopt));
  EXPECT_FALSE(pairOf(std::nullopt, 10.0));
  auto both = pairOf(10.0, 20.0);
  ASSERT_TRUE(both);
  EXPECT_EQ(both->first, 10.0);
  EXPECT_EQ(both->second, 20.0);
}

TEST(WindowRules, ClientSizeIsScaledAndKeptWithinThePairs) {
  struct Case {
    double scale;
    std::optional<double> minWidth, minHeight, maxWidth, maxHeight;
    PhysicalSize expected;
  };
  // Size and limits are both scaled. At 1.5 the default 1440 by 900 becomes 2160 by 1350, and a
  // minimum of 1000 by 1000 becomes 1500 by 1500, so only the height is raised: 2160 by 1500.
  const Case cases[] = {
      {1.0, {}, {}, {}, {}, {1440, 900}},
      {1.5, {}, {}, {}, {}, {2160, 1350}},
      {1.25, {}, {}, {}, {}, {1800, 1125}},
      {1.75, {}, {}, {}, {}, {2520, 1575}},
      {1.0, 1600.0, 1000.0, {}, {}, {1600, 1000}},
      {1.0, 1600.0, {}, {}, {}, {1440, 900}},  // half a pair: ignored
      {1.5, 1000.0, 1000.0, {}, {}, {2160, 1500}},
      {1.0, {}, {}, 800.0, 600.0, {800, 600}},
      {2.0, {}, {}, 800.0, {}, {2880, 1800}},
  };
  for (const Case& c : cases) {
    WindowEntry entry = mainEntry();
    entry.minWidth = c.minWidth;
    entry.minHeight = c.minHeight;
    entry.maxWidth = c.maxWidth;
    entry.maxHeight = c.maxHeight;
    EXPECT_EQ(physicalClientSize(entry, c.scale), c.expected) << "scale " << c.scale;
  }
}

TEST(WindowRules, CentringUsesTheClientSizeAndTruncatingDivision) {
  struct Case {
    RECT monitor;
    PhysicalSize client;
    PhysicalPosition expected;
  };
  // The position is the monitor's corner plus half the room left over: (1920 - 1440) / 2 = 240.
  // With a corner at -1920 that gives -1680. A client area larger than the monitor is not clamped:
  // 100 + (1280 - 2160) / 2 = -340, left of the monitor.
  const Case cases[] = {
      {{0, 0, 1920, 1080}, {1440, 900}, {240, 90}},
      {{0, 0, 1921, 1081}, {1440, 900}, {240, 90}},
      {{-1920, 0, 0, 1080}, {1440, 900}, {-1680, 90}},
      {{0, 0, 1000, 800}, {1441, 901}, {-220, -50}},  // toward zero, not -221 / -51
      {{100, 200, 1380, 1224}, {2160, 1350}, {-340, 37}},
  };
  for (const Case& c : cases) EXPECT_EQ(centredPosition(c.monitor, c.client), c.expected);
}

TEST(WindowRules, ResizeEdgesUseABandOfFiveLogicalPixels) {
  const RECT window{100, 100, 500, 400};
  struct Case {
    POINT cursor;
    UINT dpi;
    LRESULT edge;
  };
  // The band is 5 * dpi / 96 pixels, rounded down, and right and bottom are exclusive. At 96 dpi
  // the left band is x 100 to 104 and the right one 495 to 499; at 144 dpi the left one is 100 to
  // 106. Where two bands meet, as at 101,101, the corner wins.
  const Case cases[] = {
      {{100, 200}, 96, HTLEFT},         {{104, 200}, 96, HTLEFT},       {{105, 200}, 96, HTCLIENT},
      {{499, 200}, 96, HTRIGHT},        {{495, 200}, 96, HTRIGHT},      {{494, 200}, 96, HTCLIENT},
      {{300, 100}, 96, HTTOP},          {{300, 399}, 96, HTBOTTOM},     {{101, 101}, 96, HTTOPLEFT},
      {{498, 102}, 96, HTTOPRIGHT},     {{101, 398}, 96, HTBOTTOMLEFT}, {{499, 399}, 96, HTBOTTOMRIGHT},
      {{106, 200}, 144, HTLEFT},        {{107, 200}, 144, HTCLIENT},    // trunc(7.5) = 7
      {{105, 200}, 120, HTLEFT},        {{106, 200}, 120, HTCLIENT},    // trunc(6.25) = 6
      {{300, 250}, 96, HTCLIENT},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resizeEdgeAt(c.cursor, window, c.dpi), c.edge) << c.cursor.x << "," << c.cursor.y << " @" << c.dpi;
  }
}

TEST(WindowRules, NavigationTargets) {
  const NavigationTarget remote = navigationTargetFor("https://app.ai-qovin.com/");
  EXPECT_FALSE(remote.isDocumentText);
  EXPECT_EQ(remote.text, "https://app.ai-qovin.com/");
  // The first comma ends the data prefix, so the comma inside the markup stays in the text.
  const NavigationTarget data = navigationTargetFor("data:text/html,<p>a,b</p>");
  EXPECT_TRUE(data.isDocumentText);
  EXPECT_EQ(data.text, "<p>a,b</p>");
  // The custom scheme becomes part of the host name under https, and path and query pass through
  // unchanged.
  const NavigationTarget host = navigationTargetFor("host://localhost/app/index.html?x=1");
  EXPECT_FALSE(host.isDocumentText);
  EXPECT_EQ(host.text, "https://host.localhost/app/index.html?x=1");
}

}  // namespace
}  // namespace qovin::win32
