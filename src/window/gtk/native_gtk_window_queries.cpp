// The window queries behind the built-in Window operations. GTK 3 answers in
// logical pixels with an integer scale factor; everything here is reported
// in physical pixels.
#include <cstdint>

#include "window/gtk/gtk_platform.h"
#include "window/gtk/monitors.h"
#include "window/gtk/native_gtk_window.h"

namespace qovin::gtk {
namespace {

// Multiplies as int before converting to unsigned, so neither side may be negative: 800x600 with
// scale 2 gives 1600x1200.
PhysicalSize physicalSize(int width, int height, int scale) {
  return {static_cast<std::uint32_t>(width * scale), static_cast<std::uint32_t>(height * scale)};
}

}  // namespace

// Null until the window is realized, so a caller that hands the result to GDK has to allow for
// that.
GdkWindow* NativeGtkWindow::gdkWindow() const { return gtk_widget_get_window(window_.get()); }

int NativeGtkWindow::scale() const { return gtk_widget_get_scale_factor(window_.get()); }

// The public queries start with this check, since after teardown window_ still points to a widget,
// but a destroyed one. gdkWindow(), scale() and framePosition() leave it out, so signal handlers
// can call them directly.
Status NativeGtkWindow::checkAlive() const {
  assertMainThread(platform_);
  if (tornDown_) return Error("the window is being destroyed");
  return {};
}

// The corner includes the window manager's decorations: a frame at logical 100,50 with scale 2
// gives 200,100. Before the window is realized the answer is 0,0.
PhysicalPosition NativeGtkWindow::framePosition() const {
  GdkWindow* gdk = gdkWindow();
  if (gdk == nullptr) return {};
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk, &frame);
  return {frame.x * scale(), frame.y * scale()};
}

Result<double> NativeGtkWindow::scaleFactor() const {
  if (Status alive = checkAlive(); !alive.ok()) return alive.error();
  return static_cast<double>(scale());
}

Result<PhysicalPosition> NativeGtkWindow::innerPosition() const {
  if (Status alive = checkAlive(); !alive.ok()) return alive.error();
  GdkWindow* gdk = gdkWindow();
  if (gdk == nullptr) return PhysicalPosition{};
  int x = 0;
  int y = 0;
  // The origin of the client area on the screen, without title bar and borders; outerPosition()
  // starts from the frame's corner instead.
  gdk_window_get_origin(gdk, &x, &y);
  return PhysicalPosition{x * scale(), y * scale()};
}

Result<PhysicalPosition> NativeGtkWindow::outerPosition() const {
  if (Status alive = checkAlive(); !alive.ok()) return alive.error();
  return framePosition();
}

Result<PhysicalSize> NativeGtkWindow::innerSize() const {
  if (Status alive = checkAlive(); !alive.ok()) return alive.error();
  GdkWindow* gdk = gdkWindow();
  // With no GDK window to measure yet, GTK is asked for the size it has in mind for the window.
  if (gdk == nullptr || !gtk_widget_get_realized(window_.get())) {
    int width = 0;
    int height = 0;
    gtk_window_get_size(GTK_WINDOW(window_.get()), &width, &height);
    return physicalSize(width, height, scale());
  }
  return physicalSize(gdk_window_get_width(gdk), gdk_window_get_height(gdk), scale());
}

Result<PhysicalSize> NativeGtkWindow::outerSize() const {
  if (Status alive = checkAlive(); !alive.ok()) return alive.error();
  GdkWindow* gdk = gdkWindow();
  // An unrealized window has no frame to measure, so the inner size stands in for the outer one.
  if (gdk == nullptr) return innerSize();
  GdkRectangle frame{};
  gdk_window_get_frame_extents(gdk, &frame);
  return physicalSize(frame.width, frame.height, scale());
}

namespace {

// A missing GDK window counts as having none of the states, so an unrealized window reads as not
// fullscreen, not minimized and not maximized.
bool hasState(GdkWindow* gdk, GdkWindowState state) {
  return gdk != nullptr && (gdk_window_get_state(gdk) & state) != 0;
}

}  // namespace

Result<bool> NativeGtkWindow::isFullscreen() const {
  if (Status alive = checkAlive(); !alive.ok()) return alive.error();
  return hasState(gdkWindow(), GDK_WINDOW_STATE_FULLSCREEN);
}

Result<bool> NativeGtkWindow::isMinimized() const {
  if (Status alive = checkAlive(); !alive.ok()) return alive.error();
  return hasState(gdkWindow(), GDK_WINDOW_STATE_ICONIFIED);
}

Result<bool> NativeGtkWindow::isMaximized() const {
  if (Status alive = checkAlive(); !alive.ok()) return alive.error();
  return hasState(gdkWindow(), GDK_WINDOW_STATE_MAXIMIZED);
}

Result<bool> NativeGtkWindow::isFocused() const {
  if (Status alive = checkAlive(); !alive.ok()) return alive.error();
  // Asks GTK at the time of the call; focused_ only serves to filter repeated focus events.
  return gtk_window_is_active(GTK_WINDOW(window_.get())) != FALSE;
}

Result<bool> NativeGtkWindow::isDecorated() const {
  if (Status alive = checkAlive(); !alive.ok()) return alive.error();
  // This is the setting GTK was given; a window manager may still decorate the window its own way.
  return gtk_window_get_decorated(GTK_WINDOW(window_.get())) != FALSE;
}

Result<bool> NativeGtkWindow::isResizable() const {
  if (Status alive = checkAlive(); !alive.ok()) return alive.error();
  return gtk_window_get_resizable(GTK_WINDOW(window_.get())) != FALSE;
}

Result<bool> NativeGtkWindow::isMaximizable() const {
  if (Status alive = checkAlive(); !alive.ok()) return alive.error();
  // GTK has no such property to ask, so the answer is the value fixed at construction, which is
  // false for a window that cannot be resized.
  return maximizable_;
}

Result<bool> NativeGtkWindow::isMinimizable() const {
  if (Status alive = checkAlive(); !alive.ok()) return alive.error();
  return minimizable_;
}

Result<bool> NativeGtkWindow::isClosable() const {
  if (Status alive = checkAlive(); !alive.ok()) return alive.error();
  return gtk_window_get_deletable(GTK_WINDOW(window_.get())) != FALSE;
}

Result<bool> NativeGtkWindow::isVisible() const {
  if (Status alive = checkAlive(); !alive.ok()) return alive.error();
  // Reads the widget's visible flag, which stays set while the window is minimized.
  return gtk_widget_get_visible(window_.get()) != FALSE;
}

Result<std::string> NativeGtkWindow::title() const {
  if (Status alive = checkAlive(); !alive.ok()) return alive.error();
  const char* text = gtk_window_get_title(GTK_WINDOW(window_.get()));
  // GTK returns null when no title is set, and building a std::string from null is undefined
  // behaviour.
  return std::string(text != nullptr ? text : "");
}

Result<std::optional<MonitorInfo>> NativeGtkWindow::currentMonitor() const {
  if (Status alive = checkAlive(); !alive.ok()) return alive.error();
  GdkWindow* gdk = gdkWindow();
  // Having no monitor is a valid answer and not an error, so the result is a success holding an
  // empty optional.
  if (gdk == nullptr) return std::optional<MonitorInfo>{};
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(window_.get()), gdk);
  if (monitor == nullptr) return std::optional<MonitorInfo>{};
  return std::optional<MonitorInfo>(describeMonitor(monitor));
}

Result<std::optional<MonitorInfo>> NativeGtkWindow::primaryMonitor() const {
  if (Status alive = checkAlive(); !alive.ok()) return alive.error();
  // The gtk:: prefix is needed: inside this class the bare name finds the member function itself,
  // which takes no display.
  return gtk::primaryMonitor(gtk_widget_get_display(window_.get()));
}

Result<std::vector<MonitorInfo>> NativeGtkWindow::availableMonitors() const {
  if (Status alive = checkAlive(); !alive.ok()) return alive.error();
  return allMonitors(gtk_widget_get_display(window_.get()));
}

Result<Theme> NativeGtkWindow::theme() const {
  if (Status alive = checkAlive(); !alive.ok()) return alive.error();
  // The cached value: the theme forced by the entry, or the desktop's as onDesktopThemeChanged()
  // last saw it.
  return theme_;
}

}  // namespace qovin::gtk
