#pragma once

#include <functional>
#include <string>
#include <vector>

#include "window/platform.h"
#include "window/win32/dpi.h"

namespace qovin::win32::test {

// The product's main window entry: label, title and 1440 x 900 logical size.
inline WindowEntry mainEntry() {
  WindowEntry entry;
  entry.label = "main";
  entry.title = "QOVIN智能助手";
  entry.width = 1440;
  entry.height = 900;
  return entry;
}

// What makeProcessDpiAware answered when the test program started.
extern DpiAwareness processDpiAwareness;

// Records every window event as text; can keep windows open on request.
class RecordingListener : public WindowListener {
 public:
  void onWindowEvent(const std::string& label, WindowEvent& event) override;
  void onPageMessage(const std::string& label, const std::string& senderUrl, std::string_view text) override {
    messages.push_back(label + ":" + std::string(text));
    senders.push_back(senderUrl);
  }
  void onExternalNavigation(const std::string& label, const std::string& url, const std::string&) override {
    navigations.push_back(label + ":" + url);
  }

  bool keepOpen = false;
  std::vector<std::string> events;
  std::vector<std::string> messages;
  std::vector<std::string> senders;  // the posting document of each message
  std::vector<std::string> navigations;
  // Runs inside onWindowEvent for "destroyed" (the core drops its window there).
  std::function<void()> onDestroyed;
};

// Runs the thread's pending messages.
void pumpMessages();

}  // namespace qovin::win32::test
