/*
 * Opens real windows for the window tests and records what they report. Opening a window delivers
 * the queued startup messages and then empties the shared listener, so a test sees only later
 * events. Events of windows opened earlier are dropped by this too.
 */
#pragma once

// The fixture of the window tests: opens a Win32Window against a recording
// listener and reads query results.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/default_icon.h"
#include "test_support.h"
#include "window/win32/win32_window.h"

namespace qovin::win32::test {

inline RgbaImage defaultIcon() {
  return RgbaImage{std::span<const std::uint8_t>(kDefaultIconRgba, kDefaultIconBytes), kDefaultIconWidth,
                   kDefaultIconHeight};
}

class WindowTest : public testing::Test {
 protected:
  std::unique_ptr<Win32Window> open(const WindowEntry& entry, const std::optional<RgbaImage>& icon = defaultIcon()) {
    auto created = Win32Window::create(entry, icon, listener);
    EXPECT_TRUE(created.ok()) << (created.ok() ? "" : created.error().describe());
    if (!created.ok()) return nullptr;
    test::pumpMessages();
    listener.events.clear();
    return std::move(created).value();
  }
  // A failed result records a test failure and yields a default T, so the test goes on.
  template <typename T>
  static T value(Result<T> result) {
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error().describe());
    return result.ok() ? std::move(result).value() : T{};
  }
  bool saw(const std::string& event) const {
    return std::find(listener.events.begin(), listener.events.end(), event) != listener.events.end();
  }

  RecordingListener listener;
};

}  // namespace qovin::win32::test
