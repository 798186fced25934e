#pragma once

#include <functional>
#include <string>
#include <vector>

#include "window/platform.h"
#include "window/win32/dpi.h"

namespace qovin::win32::test {

// What makeProcessDpiAware answered when the test program started.
extern DpiAwareness processDpiAwareness;

// Records every window event as text; can keep windows open on request.
class RecordingListener : public WindowListener {
 public:
  void onWindowEvent(const std::string& label, WindowEvent& event) override;
  void onPageMessage(const std::string& label, std::string text) override { messages.push_back(label + ":" + text); }

  bool keepOpen = false;
  std::vector<std::string> events;
  std::vector<std::string> messages;
  // Runs inside onWindowEvent for "destroyed" (the core drops its window there).
  std::function<void()> onDestroyed;
};

// Runs the thread's pending messages.
void pumpMessages();

}  // namespace qovin::win32::test
