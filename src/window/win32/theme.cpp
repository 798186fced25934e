#include "window/win32/theme.h"

#include <cwchar>

#include <dwmapi.h>
#include <uxtheme.h>

namespace qovin::win32 {
namespace {

// Window attributes for the dark frame: 20 from Windows 10 20H1 on, 19 on the
// builds before it. Not in mingw-w64's dwmapi.h.
constexpr DWORD kUseImmersiveDarkMode = 20;
constexpr DWORD kUseImmersiveDarkModeBefore20H1 = 19;

bool appsUseDarkTheme() {
  DWORD light = 1;
  DWORD size = sizeof(light);
  const LSTATUS status = RegGetValueW(HKEY_CURRENT_USER,
                                      L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                                      L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
  return status == ERROR_SUCCESS && light == 0;
}

bool highContrastOn() {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof(contrast);
  if (!SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0)) return false;
  return (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

}  // namespace

Theme systemTheme() { return appsUseDarkTheme() && !highContrastOn() ? Theme::Dark : Theme::Light; }

void applyTheme(HWND window, Theme theme) {
  const BOOL dark = theme == Theme::Dark ? TRUE : FALSE;
  if (dark) {
    (void)SetWindowTheme(window, L"DarkMode_Explorer", nullptr);
  } else {
    // Both names null drops what an earlier call associated.
    (void)SetWindowTheme(window, nullptr, nullptr);
  }
  if (FAILED(DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &dark, sizeof(dark)))) {
    (void)DwmSetWindowAttribute(window, kUseImmersiveDarkModeBefore20H1, &dark, sizeof(dark));
  }
  // Windows 10 paints the caption in the new colours only at its next
  // non-client repaint (the next activation change); ask for one now so the
  // caption follows the system theme at once.
  SetWindowPos(window, nullptr, 0, 0, 0, 0,
               SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

bool isThemeSettingChange(UINT message, LPARAM lParam) {
  if (message == WM_THEMECHANGED || message == WM_SYSCOLORCHANGE) return true;
  if (message != WM_SETTINGCHANGE || lParam == 0) return false;
  return std::wcscmp(reinterpret_cast<const wchar_t*>(lParam), L"ImmersiveColorSet") == 0;
}

}  // namespace qovin::win32
