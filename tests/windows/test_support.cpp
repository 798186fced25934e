/*
 * Turns window events into short text lines that tests compare, and runs the messages waiting for
 * the thread. A listener writes each event as the window's label, a colon and a description, and
 * appends it to its list in order of arrival. Its keepOpen flag and onDestroyed callback let a
 * test act while the event is being delivered.
 */
#include "test_support.h"

#include <sstream>

namespace qovin::win32::test {

namespace we = window_event;

void RecordingListener::onWindowEvent(const std::string& label, WindowEvent& event) {
  std::ostringstream text;
  text << label << ":";
  std::visit(
      [&](auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, we::Resized>) {
          text << "resized " << e.size.width << "x" << e.size.height;
        } else if constexpr (std::is_same_v<E, we::Moved>) {
          text << "moved " << e.position.x << "," << e.position.y;
        } else if constexpr (std::is_same_v<E, we::CloseRequested>) {
          text << "close-requested";
          // Vetoed while the event is being delivered; the request is recorded as
          // "close-requested" either way.
          if (keepOpen) e.signal->keepOpen();
        } else if constexpr (std::is_same_v<E, we::Destroyed>) {
          text << "destroyed";
        } else if constexpr (std::is_same_v<E, we::Focused>) {
          text << "focused " << (e.focused ? "true" : "false");
        } else if constexpr (std::is_same_v<E, we::ScaleFactorChanged>) {
          text << "scale " << e.scaleFactor << " " << e.size.width << "x" << e.size.height;
        } else if constexpr (std::is_same_v<E, we::ThemeChanged>) {
          text << "theme " << (e.theme == Theme::Dark ? "dark" : "light");
        } else if constexpr (std::is_same_v<E, we::FileDropHovered>) {
          text << "drop-hovered";
          for (const auto& path : e.paths) text << " " << path;
        } else if constexpr (std::is_same_v<E, we::FileDropped>) {
          text << "dropped";
          for (const auto& path : e.paths) text << " " << path;
        } else {
          // Takes every alternative not named above, so a new kind of event would be recorded as
          // "drop-cancelled" until it gets its own branch.
          text << "drop-cancelled";
        }
      },
      event);
  events.push_back(text.str());
  // Runs after the event is recorded, so the callback already finds "destroyed" as the last entry.
  if (std::holds_alternative<we::Destroyed>(event) && onDestroyed) onDestroyed();
}

void pumpMessages() {
  MSG message;
  // Peeks again after each dispatch, so messages that a handler posts meanwhile run in the same
  // call. Returns once the queue is empty instead of waiting.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace qovin::win32::test
