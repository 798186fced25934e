/*
 * Builds a GTK top-level around a web view and turns GTK signals and page callbacks into events
 * for the listener. create() constructs the object and runs build(), which applies flags, adds the
 * web view, sets sizes, connects signals, shows the window and loads the page last. After that the
 * signal handlers compare news with the cached state and pass real changes on through report().
 * Whatever ends the window goes through tearDown(), where tornDown_ makes the work happen once and
 * silences later events.
 */
#include "window/gtk/native_gtk_window.h"

#include <algorithm>
#include <utility>

#include "window/gtk/desktop_theme.h"
#include "window/gtk/gtk_platform.h"
#include "window/window_placement.h"

namespace qovin::gtk {
namespace {

// Both members of a pair, or nothing.
std::optional<std::pair<double, double>> pairOf(const std::optional<double>& a, const std::optional<double>& b) {
  // Half a pair counts as none: a minWidth of 400 without a minHeight sets no minimum at all.
  if (a && b) return std::make_pair(*a, *b);
  return std::nullopt;
}

// Drops the fraction and never goes below 1: 800.9 gives 800, while 0 or -5 gives 1. That also
// keeps out -1, which GTK reads as "not set".
int toLogical(double pixels) { return static_cast<int>(std::max(1.0, pixels)); }

// Expects RGBA rows packed without padding, four bytes a pixel. On success the caller owns one
// reference to the pixbuf and has to release it.
Result<GdkPixbuf*> iconPixbuf(const RgbaImage& icon) {
  // Starting from a size_t carries the whole product in that type. A 32x32 icon must bring exactly
  // 4096 bytes; GdkPixbuf would otherwise read past the buffer.
  const std::size_t expected = std::size_t{icon.width} * icon.height * 4;
  if (icon.width == 0 || icon.height == 0 || icon.pixels.size() != expected) {
    return Error("failed to create the window icon", {"the pixel buffer does not match its size"});
  }
  // The pixels live as long as the program, so the pixbuf reads them where they are.
  GBytes* bytes = g_bytes_new_static(icon.pixels.data(), icon.pixels.size());
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  // The pixbuf holds its own reference to the bytes, so ours can go whether or not the call
  // succeeded.
  g_bytes_unref(bytes);
  if (pixbuf == nullptr) return Error("failed to create the window icon");
  return pixbuf;
}

}  // namespace

// A window that cannot be resized is never maximizable, whatever the entry asks for. themeForced_
// later keeps connectSignals() from following the desktop's theme.
NativeGtkWindow::NativeGtkWindow(GtkPlatform& platform, const PendingWindow& pending, WindowListener& listener)
    : platform_(platform),
      listener_(listener),
      label_(pending.entry.label),
      maximizable_(pending.entry.resizable && pending.entry.maximizable),
      minimizable_(pending.entry.minimizable),
      themeForced_(pending.entry.theme.has_value()) {}

// The constructor only records settings; the steps that can fail are in build(). After a failure
// the listener gets no Destroyed event, so the returned error is the caller's only notice.
Result<std::unique_ptr<NativeGtkWindow>> NativeGtkWindow::create(GtkPlatform& platform, const PendingWindow& pending,
                                                                 WindowListener& listener) {
  // Plain new, because the constructor is private and std::make_unique could not reach it.
  std::unique_ptr<NativeGtkWindow> window(new NativeGtkWindow(platform, pending, listener));
  Status built = window->build(pending);
  if (!built.ok()) return built.error();  // the destructor takes down what exists
  return window;
}

// Does nothing if the window was torn down before. Otherwise it cleans up silently, since whoever
// deletes the object already knows it is going.
NativeGtkWindow::~NativeGtkWindow() { tearDown(TellCore::No); }

Status NativeGtkWindow::build(const PendingWindow& pending) {
  const WindowEntry& entry = pending.entry;
  // A new top-level belongs to GTK's list of windows; our reference keeps
  // the pointer valid until this object goes, even after GTK destroyed it.
  window_ = GObjectHolder<GtkWidget>::retain(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  GtkWindow* window = GTK_WINDOW(window_.get());
  gtk_window_set_title(window, entry.title.c_str());

  if (pending.icon) {
    auto pixbuf = iconPixbuf(*pending.icon);
    if (!pixbuf.ok()) return pixbuf.error();
    gtk_window_set_icon(window, pixbuf.value());
    // GTK took its own reference to the icon, so the one from iconPixbuf() is released here.
    g_object_unref(pixbuf.value());
  }

  GtkSettings* settings = gtk_settings_get_default();
  if (entry.theme) forceTheme(settings, *entry.theme);
  // Without a theme in the entry, the desktop's current one becomes the baseline that
  // onDesktopThemeChanged() compares with.
  theme_ = entry.theme.value_or(desktopTheme(settings));

  if (entry.transparent) {
    // A visual has to be chosen before the window is realized, and applyFlags() may realize it, so
    // this step stays ahead of that call. If the screen has no RGBA visual, the window keeps its
    // default one.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_.get()))) {
      gtk_widget_set_visual(window_.get(), visual);
    }
    gtk_widget_set_app_paintable(window_.get(), TRUE);
  }
  applyFlags(entry);

  auto webView = WebViewHost::create(platform_.webContextFor(pending.dataFolder), pending, *this);
  if (!webView.ok()) return webView.error();
  webView_ = std::move(webView).value();
  gtk_container_add(GTK_CONTAINER(window), webView_->widget());
  if (entry.fileDrop) {
    fileDrop_ = std::make_unique<FileDropTarget>(webView_->widget(), [this](WindowEvent& event) {
      // Hands on the drop target's own event object, where report() would copy it first; hence the
      // separate tornDown_ check.
      if (!tornDown_) listener_.onWindowEvent(label_, event);
    });
  }

  // Sizes are logical pixels; GTK scales them by the monitor's factor.
  double width = entry.width;
  double height = entry.height;
  if (auto min = pairOf(entry.minWidth, entry.minHeight)) {
    // The minimum is applied before the maximum, so the maximum wins if they contradict: width 700
    // with minimum 800 and maximum 600 goes to 800, then to 600.
    width = std::max(width, min->first);
    height = std::max(height, min->second);
  }
  if (auto max = pairOf(entry.maxWidth, entry.maxHeight)) {
    width = std::min(width, max->first);
    height = std::min(height, max->second);
  }
  if (entry.resizable) {
    gtk_window_set_default_size(window, toLogical(width), toLogical(height));
  } else {
    // A fixed-size GTK window takes the size its content asks for.
    gtk_widget_set_size_request(webView_->widget(), toLogical(width), toLogical(height));
  }
  // Fullscreen takes precedence when the entry asks for both.
  if (entry.fullscreen) {
    gtk_window_fullscreen(window);
  } else if (entry.maximized) {
    gtk_window_maximize(window);
  }
  if (auto position = pairOf(entry.x, entry.y)) {
    // Logical pixels with the fraction dropped, and only when both x and y are given.
    gtk_window_move(window, static_cast<int>(position->first), static_cast<int>(position->second));
  }

  // Nothing after this point returns an error, and the window has not been shown yet, so the
  // events caused by showing it already find their handlers.
  connectSignals();
  gtk_widget_show(webView_->widget());
  if (entry.visible) {
    if (entry.focused) {
      gtk_window_present(window);
      gtk_widget_grab_focus(webView_->widget());
    } else {
      // Keeps the new window from taking the focus away from the one in use when it appears.
      gtk_window_set_focus_on_map(window, FALSE);
      gtk_widget_show(window_.get());
    }
  }
  // Comes after the move to x and y, so centring has the last word when an entry asks for both.
  if (entry.center) centre();
  // The baseline for onScaleChanged(), which ignores a notification that brings the same factor.
  scale_ = gtk_widget_get_scale_factor(window_.get());
  webView_->load(pending.contentAddress.href());
  return {};
}

void NativeGtkWindow::applyFlags(const WindowEntry& entry) {
  GtkWindow* window = GTK_WINDOW(window_.get());
  gtk_window_set_resizable(window, entry.resizable ? TRUE : FALSE);
  gtk_window_set_decorated(window, entry.decorated ? TRUE : FALSE);
  gtk_window_set_deletable(window, entry.closable ? TRUE : FALSE);
  gtk_window_set_keep_above(window, entry.alwaysOnTop ? TRUE : FALSE);
  gtk_window_set_skip_taskbar_hint(window, entry.skipTaskbar ? TRUE : FALSE);

  GdkGeometry geometry{};
  int hints = 0;
  if (auto min = pairOf(entry.minWidth, entry.minHeight)) {
    geometry.min_width = toLogical(min->first);
    geometry.min_height = toLogical(min->second);
    hints |= GDK_HINT_MIN_SIZE;
  }
  if (auto max = pairOf(entry.maxWidth, entry.maxHeight)) {
    geometry.max_width = toLogical(max->first);
    geometry.max_height = toLogical(max->second);
    hints |= GDK_HINT_MAX_SIZE;
  }
  // GTK reads only the fields whose bits are set in hints, so the zeros left in the others do not
  // act as limits. A null widget applies the hints to the top-level itself.
  if (hints != 0) gtk_window_set_geometry_hints(window, nullptr, &geometry, static_cast<GdkWindowHints>(hints));

  // GTK has no minimize or maximize switch; the window manager's function
  // hints are the nearest thing. Left alone unless something is off, so the
  // window manager keeps its defaults.
  if (!minimizable_ || !maximizable_) {
    // The function hints belong to the GDK window, which does not exist until the widget is
    // realized.
    gtk_widget_realize(window_.get());
    // The set given here replaces the default one, so each permitted function has to be named.
    // With only minimizable off, that leaves move, resize, maximize and close.
    int functions = GDK_FUNC_MOVE;
    if (entry.resizable) functions |= GDK_FUNC_RESIZE;
    if (minimizable_) functions |= GDK_FUNC_MINIMIZE;
    if (maximizable_) functions |= GDK_FUNC_MAXIMIZE;
    if (entry.closable) functions |= GDK_FUNC_CLOSE;
    gdk_window_set_functions(gdkWindow(), static_cast<GdkWMFunction>(functions));
  }
  // contentProtected has no X11 counterpart: any client may read the screen.
}

// Each handler gets this object as its data pointer, and tearDown() finds the handlers by that
// same pointer. A handler connected with other data would stay behind and outlive the object.
void NativeGtkWindow::connectSignals() {
  GtkWidget* window = window_.get();
  g_signal_connect(window, "delete-event", G_CALLBACK(&NativeGtkWindow::onDelete), this);
  g_signal_connect(window, "destroy", G_CALLBACK(&NativeGtkWindow::onDestroyed), this);
  g_signal_connect(window, "configure-event", G_CALLBACK(&NativeGtkWindow::onConfigure), this);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(&NativeGtkWindow::onFocusIn), this);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(&NativeGtkWindow::onFocusOut), this);
  g_signal_connect(window, "notify::scale-factor", G_CALLBACK(&NativeGtkWindow::onScaleChanged), this);
  if (!themeForced_) {
    for (const char* signal : kThemeSignals) {
      g_signal_connect(gtk_settings_get_default(), signal, G_CALLBACK(&NativeGtkWindow::onDesktopThemeChanged), this);
    }
  }
}

// Leaves the window where it is if the monitor or the client size cannot be found.
void NativeGtkWindow::centre() {
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(window_.get()), gdkWindow());
  if (monitor == nullptr) return;
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  const int factor = scale();
  auto client = innerSize();
  if (!client.ok()) return;
  const PhysicalPosition corner = centredOuterPosition(
      {area.x * factor, area.y * factor},
      {static_cast<std::uint32_t>(area.width * factor), static_cast<std::uint32_t>(area.height * factor)},
      client.value());
  // The corner was worked out in physical pixels, but GTK moves windows in logical ones: with
  // factor 2, a corner at x 640 becomes 320.
  gtk_window_move(GTK_WINDOW(window_.get()), corner.x / factor, corner.y / factor);
}

void NativeGtkWindow::report(WindowEvent event) {
  if (tornDown_) return;
  listener_.onWindowEvent(label_, event);
}

void NativeGtkWindow::tearDown(TellCore tell) {
  if (tornDown_) return;
  // Set before the widgets are touched, because destroying them can call back into this object.
  // Such calls then stop at the flag instead of starting a second teardown.
  tornDown_ = true;
  if (webView_) webView_->stopBridge();
  // The drop target was built on the web view's widget, so it goes while that widget still exists.
  fileDrop_.reset();
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_.get(), this);
    // The settings object is shared and outlives this window; a theme handler left on it would
    // later be called with a dangling pointer.
    g_signal_handlers_disconnect_by_data(gtk_settings_get_default(), this);
    if (webView_) gtk_widget_destroy(webView_->widget());
    gtk_widget_destroy(window_.get());
  }
  if (tell == TellCore::Yes) {
    // The task captures the listener and a copy of the label but not this object, which may be
    // deleted before the task runs. The listener itself has to live until then.
    WindowListener& listener = listener_;
    platform_.postToMainThread([&listener, label = label_] {
      WindowEvent destroyed = window_event::Destroyed{};
      listener.onWindowEvent(label, destroyed);
    });
  }
}

void NativeGtkWindow::destroy() {
  assertMainThread(platform_);
  tearDown(TellCore::Yes);
}

// Success means only that the script was handed to the web view; how it ran is not reported here.
Status NativeGtkWindow::evaluateScript(const PageScript& script) {
  assertMainThread(platform_);
  if (tornDown_) return Error("the web view is gone");
  webView_->evaluate(script.text());
  return {};
}

Result<std::string> NativeGtkWindow::currentUrl() const {
  assertMainThread(platform_);
  if (tornDown_) return Error("the web view is gone");
  return webView_->uri();
}

ShownDocument NativeGtkWindow::shownDocument() const {
  assertMainThread(platform_);
  // The return type has no room for an error, so a window already torn down answers with an empty
  // document.
  if (tornDown_) return {};
  return webView_->shownDocument();
}

void NativeGtkWindow::onPageText(const std::string& documentUrl, std::string_view text,
                                 std::unique_ptr<MessageReply> reply) {
  if (tornDown_) return;
  listener_.onPageMessageWithReply(label_, documentUrl, text, std::move(reply));
}

// Raises no CloseRequested, so unlike in onDelete() the listener cannot keep the window open when
// the page itself asks to close.
void NativeGtkWindow::onPageClose() { tearDown(TellCore::Yes); }

void NativeGtkWindow::onExternalNavigation(const std::string& url, const std::string& documentUrl) {
  if (!tornDown_) listener_.onExternalNavigation(label_, url, documentUrl);
}

gboolean NativeGtkWindow::onDelete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<NativeGtkWindow*>(self);
  // Lives on the stack, so the pointer inside the event is good only during the report() call.
  KeepOpenSignal keepOpen;
  window->report(window_event::CloseRequested{&keepOpen});
  // Read at once: a listener that wants the window must say so while called.
  if (!keepOpen.requested()) {
    window->tearDown(TellCore::Yes);
  } else if (window->webView_) {
    // Only a page that is alive keeps that right: a hung one would hold the
    // window open for ever.
    window->webView_->watchHeldClose([window] { window->tearDown(TellCore::Yes); });
  }
  return TRUE;  // GTK itself never destroys it
}

void NativeGtkWindow::onDestroyed(GtkWidget*, gpointer self) {
  // Destroyed by GTK itself (the display went away, for instance).
  static_cast<NativeGtkWindow*>(self)->tearDown(TellCore::Yes);
}

gboolean NativeGtkWindow::onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
  auto* window = static_cast<NativeGtkWindow*>(self);
  const int factor = window->scale();
  const PhysicalSize size{static_cast<std::uint32_t>(event->width * factor),
                          static_cast<std::uint32_t>(event->height * factor)};
  // Taken from the frame and not from the event, so that Moved agrees with outerPosition().
  const PhysicalPosition position = window->framePosition();
  // The first configure only tells where the window manager put the new
  // window; it is not a change anyone asked to hear about.
  const bool sizeChanged = window->size_ && *window->size_ != size;
  const bool moved = window->position_ && *window->position_ != position;
  // Stored before reporting, even when nothing is reported. A first 800x600 is only remembered; a
  // later 900x600 at the same place raises Resized and no Moved.
  window->size_ = size;
  window->position_ = position;
  if (sizeChanged) window->report(window_event::Resized{size});
  if (moved) window->report(window_event::Moved{position});
  // FALSE lets GTK go on with its own handling, which it needs to lay out the content at the new
  // size.
  return FALSE;
}

gboolean NativeGtkWindow::onFocusIn(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<NativeGtkWindow*>(self);
  if (!window->focused_) {
    window->focused_ = true;
    window->report(window_event::Focused{true});
  }
  return FALSE;
}

// A focus-out with no focus-in before it finds focused_ still false and reports nothing.
gboolean NativeGtkWindow::onFocusOut(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<NativeGtkWindow*>(self);
  if (window->focused_) {
    window->focused_ = false;
    window->report(window_event::Focused{false});
  }
  return FALSE;
}

void NativeGtkWindow::onScaleChanged(GObject*, GParamSpec*, gpointer self) {
  auto* window = static_cast<NativeGtkWindow*>(self);
  const int factor = window->scale();
  if (factor == window->scale_) return;
  window->scale_ = factor;
  // GTK keeps the logical size; the physical size follows the new factor.
  auto size = window->innerSize();
  if (!size.ok()) return;
  window->report(window_event::ScaleFactorChanged{static_cast<double>(factor), size.value()});
  // Remembering the size here keeps a following configure event with the same size from raising
  // Resized twice. Going from factor 1 to 2 at a logical 800x600 reports the new factor with
  // 1600x1200, then Resized with 1600x1200.
  if (window->size_ != size.value()) {
    window->size_ = size.value();
    window->report(window_event::Resized{size.value()});
  }
}

void NativeGtkWindow::onDesktopThemeChanged(GObject* settings, GParamSpec*, gpointer self) {
  auto* window = static_cast<NativeGtkWindow*>(self);
  const Theme theme = desktopTheme(GTK_SETTINGS(settings));
  // Several settings signals lead here and one theme switch may fire more than one, so only a real
  // difference from theme_ is reported.
  if (theme == window->theme_) return;
  window->theme_ = theme;
  window->report(window_event::ThemeChanged{theme});
}

}  // namespace qovin::gtk
