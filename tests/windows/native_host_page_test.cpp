// The host's page the window draws itself (no engine left to show one)
// behaves as a dialog's page: its button has the keyboard focus when it
// appears in the active window, Return and Space press it, and its font is
// made anew for a new monitor's DPI.
#include <algorithm>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "web_view_host_fixture.h"
#include "window/win32/webview2/web_view_host.h"

namespace qovin::win32 {
namespace {

using namespace webview2;

class NativeHostPageTest : public test::WebViewHostTest {
 protected:
  void SetUp() override {
    startEnvironment = test::inTurn({&engine, &failing, &good});
    PendingWindow pending = pendingFor("https://app.ai-qovin.com/");
    pending.entry.focused = true;
    ASSERT_NO_FATAL_FAILURE(open(pending));
    engine.settle();
    // The next engine cannot start, for good: the window shows why.
    failing.controllerResult = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    SetForegroundWindow(window->hwnd());
    SetActiveWindow(window->hwnd());
    // The keyboard is in the page, in the engine's own window.
    ASSERT_FALSE(engine.childWindows.empty());
    SetFocus(engine.childWindows[0]);
    ASSERT_EQ(engine.raiseBrowserProcessExited(), S_OK);
    test::pumpMessages();
    failing.settle();
    ASSERT_NE(button(), nullptr);
  }

  void TearDown() override {
    window.reset();
    for (test::ScriptedEngine* each : {&engine, &failing, &good}) {
      each->settle();
      EXPECT_EQ(each->leaks(), std::vector<std::string>{});
    }
  }

  HWND button() const { return GetDlgItem(window->hwnd(), kTryAgainControlId); }
  HWND words() const { return FindWindowExW(window->hwnd(), nullptr, L"Static", nullptr); }

  static std::wstring textOf(HWND control) {
    wchar_t text[1024] = {};
    GetWindowTextW(control, text, 1024);
    return text;
  }

  static bool loaded(const test::ScriptedEngine& e) {
    return std::find(e.log.begin(), e.log.end(), "view.Navigate(https://app.ai-qovin.com/)") != e.log.end();
  }

  static LONG fontHeight(HWND control) {
    auto* font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    LOGFONTW logical{};
    if (font == nullptr || GetObjectW(font, sizeof(logical), &logical) == 0) return 0;
    return logical.lfHeight;
  }

  test::ScriptedEngine failing, good;
};

TEST_F(NativeHostPageTest, TheButtonHasTheFocusWhenThePageAppears) { EXPECT_EQ(GetFocus(), button()); }

// The words are in the user's UI language. Under Wine that follows the locale
// the program runs in: scripts/test-windows.sh runs this test once in a
// Chinese and once in an English locale, and QOVIN_EXPECTED_LANGUAGE says
// which ("zh" or "en").
TEST_F(NativeHostPageTest, ItsWordsAreInTheUsersLanguage) {
  const char* expected = std::getenv("QOVIN_EXPECTED_LANGUAGE");
  if (expected == nullptr) GTEST_SKIP() << "run by scripts/test-windows.sh in a given locale";
  const bool chinese = std::string(expected) == "zh";
  EXPECT_EQ(textOf(button()), chinese ? L"重试" : L"Try again");
  const std::wstring headline = chinese ? L"无法重新启动助手的视图" : L"could not start the assistant's view again";
  EXPECT_NE(textOf(words()).find(headline), std::wstring::npos);
}

TEST_F(NativeHostPageTest, ItsFontFollowsTheMonitorsDpi) {
  const LONG before = fontHeight(button());
  ASSERT_LT(before, 0);
  const UINT dpi = 2 * static_cast<UINT>(MulDiv(-before, USER_DEFAULT_SCREEN_DPI, 16));
  RECT suggested{0, 0, 1000, 800};
  SendMessageW(window->hwnd(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(fontHeight(button()), 2 * before);
  HWND text = FindWindowExW(window->hwnd(), nullptr, L"Static", nullptr);
  EXPECT_EQ(fontHeight(text), 2 * before);
}

struct Key {
  const char* name;
  UINT key;
};

class NativeHostPageKeys : public NativeHostPageTest, public ::testing::WithParamInterface<Key> {};

TEST_P(NativeHostPageKeys, PressTheButton) {
  SendMessageW(button(), WM_KEYDOWN, GetParam().key, 0);
  SendMessageW(button(), WM_CHAR, GetParam().key == VK_RETURN ? L'\r' : L' ', 0);
  SendMessageW(button(), WM_KEYUP, GetParam().key, 0);
  test::pumpMessages();
  good.settle();
  EXPECT_TRUE(loaded(good));
  EXPECT_EQ(button(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ReturnAndSpace, NativeHostPageKeys,
                         ::testing::Values(Key{"Return", VK_RETURN}, Key{"Space", VK_SPACE}),
                         [](const ::testing::TestParamInfo<Key>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qovin::win32
