#pragma once

#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "config/app_config.h"
#include "window/window_types.h"

namespace qovin {

// A one-shot reply slot handed along with a close request: any handler may
// ask to keep the window open; the backend reads it once the handlers ran.
class KeepOpenSignal {
 public:
  void keepOpen() noexcept { keepOpen_ = true; }
  [[nodiscard]] bool requested() const noexcept { return keepOpen_; }

 private:
  bool keepOpen_ = false;
};

namespace window_event {
struct Resized { PhysicalSize size; };
struct Moved { PhysicalPosition position; };
struct CloseRequested { KeepOpenSignal* signal; };
struct Destroyed {};
struct Focused { bool focused; };
struct ScaleFactorChanged { double scaleFactor; PhysicalSize size; };
struct ThemeChanged { Theme theme; };
struct FileDropHovered { std::vector<std::string> paths; };
struct FileDropped { std::vector<std::string> paths; };
struct FileDropCancelled {};
}  // namespace window_event

using WindowEvent =
    std::variant<window_event::Resized, window_event::Moved, window_event::CloseRequested, window_event::Destroyed,
                 window_event::Focused, window_event::ScaleFactorChanged, window_event::ThemeChanged,
                 window_event::FileDropHovered, window_event::FileDropped, window_event::FileDropCancelled>;

}  // namespace qovin
