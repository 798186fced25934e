#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <optional>
#include <string>

#include "window/gtk/file_drop.h"
#include "window/gtk/gobject_holder.h"
#include "window/gtk/web_view_host.h"
#include "window/native_window.h"
#include "window/platform.h"

namespace qovin::gtk {

class GtkPlatform;

// One GTK top-level window with its WebKitGTK view. Owned by the core's
// window table; GTK signals reach it on the main thread.
//
// Teardown, whoever starts it (a close nobody kept open, the page's own
// close request, the core, or GTK itself): stop the bridge, destroy the web
// view, destroy the window, then tell the core. The destroyed event is
// posted rather than delivered inside the GTK callback, because the core
// answers it by deleting this object.
class NativeGtkWindow final : public NativeWindow, private WebViewEvents {
 public:
  static Result<std::unique_ptr<NativeGtkWindow>> create(GtkPlatform& platform, const PendingWindow& pending,
                                                         WindowListener& listener);
  ~NativeGtkWindow() override;

  const std::string& label() const override { return label_; }

  Result<double> scaleFactor() const override;
  Result<PhysicalPosition> innerPosition() const override;
  Result<PhysicalPosition> outerPosition() const override;
  Result<PhysicalSize> innerSize() const override;
  Result<PhysicalSize> outerSize() const override;
  Result<bool> isFullscreen() const override;
  Result<bool> isMinimized() const override;
  Result<bool> isMaximized() const override;
  Result<bool> isFocused() const override;
  Result<bool> isDecorated() const override;
  Result<bool> isResizable() const override;
  Result<bool> isMaximizable() const override;
  Result<bool> isMinimizable() const override;
  Result<bool> isClosable() const override;
  Result<bool> isVisible() const override;
  Result<std::string> title() const override;
  Result<std::optional<MonitorInfo>> currentMonitor() const override;
  Result<std::optional<MonitorInfo>> primaryMonitor() const override;
  Result<std::vector<MonitorInfo>> availableMonitors() const override;
  Result<Theme> theme() const override;

  Result<std::string> currentUrl() const override;
  ShownDocument shownDocument() const override;
  Status evaluateScript(const PageScript& script) override;
  void destroy() override;

 private:
  enum class TellCore { Yes, No };

  NativeGtkWindow(GtkPlatform& platform, const PendingWindow& pending, WindowListener& listener);
  Status build(const PendingWindow& pending);
  void applyFlags(const WindowEntry& entry);
  void connectSignals();
  void centre();
  void tearDown(TellCore tell);
  void report(WindowEvent event);
  Status checkAlive() const;
  [[nodiscard]] GdkWindow* gdkWindow() const;
  [[nodiscard]] int scale() const;
  [[nodiscard]] PhysicalPosition framePosition() const;

  // WebViewEvents
  void onPageText(const std::string& documentUrl, std::string_view text, std::unique_ptr<MessageReply> reply) override;
  void onPageClose() override;
  void onExternalNavigation(const std::string& url, const std::string& documentUrl) override;

  // GTK signals
  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self);
  static void onDestroyed(GtkWidget*, gpointer self);
  static gboolean onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean onFocusIn(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean onFocusOut(GtkWidget*, GdkEvent*, gpointer self);
  static void onScaleChanged(GObject*, GParamSpec*, gpointer self);
  static void onDesktopThemeChanged(GObject*, GParamSpec*, gpointer self);

  GtkPlatform& platform_;
  WindowListener& listener_;
  std::string label_;
  bool maximizable_;
  bool minimizable_;
  bool themeForced_;
  GObjectHolder<GtkWidget> window_;
  std::unique_ptr<WebViewHost> webView_;
  std::unique_ptr<FileDropTarget> fileDrop_;
  bool tornDown_ = false;

  // Last reported state, so an event is raised only on a real change.
  std::optional<PhysicalSize> size_;
  std::optional<PhysicalPosition> position_;
  int scale_ = 1;
  bool focused_ = false;
  Theme theme_ = Theme::Light;
};

}  // namespace qovin::gtk
