// The host's own page drawn by the window itself, for when no engine is left
// to show one (its browser process ended in a loop, or a new one could not
// start): the host's words, the reason, and a button that starts the engine
// once more. It behaves as a dialog's page would: the button has the focus
// when the page appears in the active window, Return and Space press it, and
// its font follows the monitor's DPI.
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "window/win32/dpi.h"
#include "window/win32/webview2/web_view_host.h"
#include "window/win32/webview2/environment_options.h"
#include "window/win32/wide_text.h"

namespace qovin::win32 {
namespace {

constexpr UINT_PTR kButtonSubclassId = 2;

// A window that is not a dialog gets no dialog keys: Return is the default
// button's here too (Space the button handles itself).
LRESULT CALLBACK buttonProcedure(HWND button, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
  switch (message) {
    case WM_GETDLGCODE:
      return DefSubclassProc(button, message, wParam, lParam) | DLGC_DEFPUSHBUTTON;
    case WM_KEYDOWN:
      if (wParam == VK_RETURN) {
        SendMessageW(button, BM_CLICK, 0, 0);
        return 0;
      }
      break;
    case WM_CHAR:
      if (wParam == L'\r') return 0;  // no beep for the Return just handled
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(button, buttonProcedure, id);
      break;
    default:
      break;
  }
  return DefSubclassProc(button, message, wParam, lParam);
}

HFONT fontFor(UINT dpi) {
  const int pixels = MulDiv(16, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
  return CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Segoe UI");
}

void applyFont(NativeHostPage& page, UINT dpi) {
  HFONT font = fontFor(dpi);
  if (font == nullptr) return;
  for (HWND control : {page.text, page.button}) {
    if (control != nullptr) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  if (page.font != nullptr) DeleteObject(page.font);
  page.font = font;
  page.dpi = dpi;
}

}  // namespace

void showNativeHostPage(WebViewEngine& engine, HWND hwnd, HostPageReason reason, const std::string& detail) {
  removeNativeHostPage(engine);
  const HostPageWords words = hostPageWords(reason, engine.recovery ? engine.recovery->language() : webview2::userLanguage());
  std::string text = std::string(words.headline) + "\r\n\r\n" + std::string(words.advice);
  if (!detail.empty()) text += "\r\n\r\n" + detail;
  auto* instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(hwnd, GWLP_HINSTANCE));
  NativeHostPage& page = engine.nativePage;
  page.text = CreateWindowExW(0, L"STATIC", toWide(text).c_str(), WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX, 0,
                              0, 0, 0, hwnd, nullptr, instance, nullptr);
  page.button = CreateWindowExW(0, L"BUTTON", toWide(words.button).c_str(),
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 0, 0, 0, hwnd,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTryAgainControlId)), instance, nullptr);
  if (page.button != nullptr) (void)SetWindowSubclass(page.button, buttonProcedure, kButtonSubclassId, 0);
  applyFont(page, dpiForWindow(hwnd));
  layOutNativeHostPage(engine, hwnd);
  // The keyboard reaches the button at once when the window is the user's
  // active one (the engine's window that had the focus is gone); a window
  // in the background is not activated for it, and gets the button focused
  // when it is (WM_SETFOCUS).
  if (page.button != nullptr && GetActiveWindow() == hwnd) SetFocus(page.button);
  InvalidateRect(hwnd, nullptr, TRUE);
}

void layOutNativeHostPage(WebViewEngine& engine, HWND hwnd) {
  const NativeHostPage& page = engine.nativePage;
  if (page.text == nullptr) return;
  RECT client{};
  GetClientRect(hwnd, &client);
  const int width = client.right;
  const int height = client.bottom;
  const int dpi = static_cast<int>(page.dpi);
  const int buttonWidth = MulDiv(200, dpi, USER_DEFAULT_SCREEN_DPI);
  const int buttonHeight = MulDiv(40, dpi, USER_DEFAULT_SCREEN_DPI);
  // As the web page has it: the words from a tenth of the height down, the
  // button in the middle.
  const int top = height / 10;
  MoveWindow(page.text, width / 10, top, width - 2 * (width / 10), std::max(0, height / 2 - buttonHeight / 2 - top),
             TRUE);
  if (page.button != nullptr) {
    MoveWindow(page.button, (width - buttonWidth) / 2, (height - buttonHeight) / 2, buttonWidth, buttonHeight, TRUE);
  }
}

void rescaleNativeHostPage(WebViewEngine& engine, HWND hwnd, UINT dpi) {
  if (engine.nativePage.text == nullptr || dpi == 0) return;
  applyFont(engine.nativePage, dpi);
  layOutNativeHostPage(engine, hwnd);
}

void removeNativeHostPage(WebViewEngine& engine) {
  NativeHostPage page = std::exchange(engine.nativePage, {});
  for (HWND control : {page.text, page.button}) {
    if (control != nullptr && IsWindow(control)) DestroyWindow(control);
  }
  if (page.font != nullptr) DeleteObject(page.font);
}

}  // namespace qovin::win32
