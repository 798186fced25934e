// A drag from another program, for the end-to-end checks: shows a small
// window that offers the given addresses as text/uri-list (and, with --plain,
// the first one as text/plain too, as browsers do for a link), then moves the
// real pointer with the XTest extension from that window to the given screen
// point, holding the first button, and lets go there. The drop travels the
// ordinary X drag-and-drop protocol to whatever window is under the point.
//
//   qovin-drag-source [--plain] --uri URI [--uri URI ...] --to X Y
//   qovin-drag-source --click X Y
//   qovin-drag-source --key KEYSYM
//   qovin-drag-source --iconify WINDOW-ID
//
// The second form is a user's click: the real pointer goes to the screen
// point and the first button is pressed and released there, so the page
// sees a trusted click. The third presses and releases one key (an X keysym
// name: Return, space) in whatever window has the keyboard focus. The fourth
// asks the window manager to minimize a window, as its title bar's button
// does (the window's id as wmctrl -l prints it).
//
// Exit status 0 once the drag has ended (dropped or refused alike), 2 when no
// drag started or ended within the time allowed, 64 on wrong arguments.

#include <X11/extensions/XTest.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kSourceSize = 120;
constexpr int kSteps = 40;        // pointer moves from the source to the target
constexpr guint kStepMs = 40;     // between two moves
constexpr int kSettleMoves = 10;  // small moves over the target before letting go

struct Drag {
  std::vector<std::string> uris;
  bool plain = false;
  int toX = 0;
  int toY = 0;
  int fromX = 0;
  int fromY = 0;
  int step = 0;
  bool ended = false;
  GtkWidget* window = nullptr;
};

Display* display() { return GDK_DISPLAY_XDISPLAY(gdk_display_get_default()); }

void movePointer(int x, int y) {
  XTestFakeMotionEvent(display(), -1, x, y, CurrentTime);
  XFlush(display());
}

void button(bool down) {
  XTestFakeButtonEvent(display(), 1, down ? True : False, CurrentTime);
  XFlush(display());
}

void onDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint info, guint, gpointer self) {
  auto* drag = static_cast<Drag*>(self);
  if (info == 1) {
    gtk_selection_data_set_text(data, drag->uris.front().c_str(), -1);
    return;
  }
  std::vector<gchar*> uris;
  for (auto& uri : drag->uris) uris.push_back(uri.data());
  uris.push_back(nullptr);
  gtk_selection_data_set_uris(data, uris.data());
}

void onDragEnd(GtkWidget*, GdkDragContext*, gpointer self) {
  static_cast<Drag*>(self)->ended = true;
  gtk_main_quit();
}

gboolean onStep(gpointer self) {
  auto* drag = static_cast<Drag*>(self);
  const int step = drag->step++;
  if (step == 0) {
    button(true);
  } else if (step <= kSteps) {
    movePointer(drag->fromX + (drag->toX - drag->fromX) * step / kSteps,
                drag->fromY + (drag->toY - drag->fromY) * step / kSteps);
  } else if (step <= kSteps + kSettleMoves) {
    movePointer(drag->toX + (step % 2) * 3, drag->toY + (step % 3));  // the target answers each position
  } else {
    button(false);
    return G_SOURCE_REMOVE;
  }
  return G_SOURCE_CONTINUE;
}

gboolean onMapped(GtkWidget* widget, GdkEvent*, gpointer self) {
  auto* drag = static_cast<Drag*>(self);
  int x = 0;
  int y = 0;
  gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
  drag->fromX = x + kSourceSize / 2;
  drag->fromY = y + kSourceSize / 2;
  movePointer(drag->fromX, drag->fromY);
  g_timeout_add(kStepMs, &onStep, drag);
  return FALSE;
}

gboolean onTimeout(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc == 3 && std::string(argv[1]) == "--key") {
    const KeySym symbol = XStringToKeysym(argv[2]);
    const KeyCode code = symbol != NoSymbol ? XKeysymToKeycode(display(), symbol) : 0;
    if (code == 0) {
      std::fprintf(stderr, "no key for %s\n", argv[2]);
      return 64;
    }
    XTestFakeKeyEvent(display(), code, True, CurrentTime);
    XTestFakeKeyEvent(display(), code, False, CurrentTime);
    XSync(display(), False);
    return 0;
  }
  if (argc == 3 && std::string(argv[1]) == "--iconify") {
    const Window window = std::strtoul(argv[2], nullptr, 0);
    const Status sent = XIconifyWindow(display(), window, DefaultScreen(display()));
    XSync(display(), False);
    return sent != 0 ? 0 : 2;
  }
  if (argc == 4 && std::string(argv[1]) == "--click") {
    movePointer(std::atoi(argv[2]), std::atoi(argv[3]));
    g_usleep(100 * 1000);  // the window under the point sees the pointer enter first
    button(true);
    g_usleep(50 * 1000);
    button(false);
    XSync(display(), False);
    return 0;
  }
  Drag drag;
  bool haveTarget = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--plain") {
      drag.plain = true;
    } else if (arg == "--uri" && i + 1 < argc) {
      drag.uris.emplace_back(argv[++i]);
    } else if (arg == "--to" && i + 2 < argc) {
      drag.toX = std::atoi(argv[i + 1]);
      drag.toY = std::atoi(argv[i + 2]);
      haveTarget = true;
      i += 2;
    } else {
      std::fprintf(stderr, "unexpected argument: %s\n", argv[i]);
      return 64;
    }
  }
  if (drag.uris.empty() || !haveTarget) {
    std::fprintf(stderr, "usage: qovin-drag-source [--plain] --uri URI [--uri URI ...] --to X Y\n");
    return 64;
  }

  // A pop-up window: the window manager neither moves nor decorates it, so it
  // sits where it is put, clear of the window under test.
  drag.window = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_move(GTK_WINDOW(drag.window), 10, 10);
  gtk_window_set_default_size(GTK_WINDOW(drag.window), kSourceSize, kSourceSize);
  GtkWidget* source = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(drag.window), source);
  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  gtk_target_list_add_uri_targets(targets, 0);
  if (drag.plain) gtk_target_list_add_text_targets(targets, 1);
  gtk_drag_source_set(source, GDK_BUTTON1_MASK, nullptr, 0,
                      static_cast<GdkDragAction>(GDK_ACTION_COPY | GDK_ACTION_LINK | GDK_ACTION_MOVE));
  gtk_drag_source_set_target_list(source, targets);
  gtk_target_list_unref(targets);
  g_signal_connect(source, "drag-data-get", G_CALLBACK(&onDataGet), &drag);
  g_signal_connect(source, "drag-end", G_CALLBACK(&onDragEnd), &drag);
  g_signal_connect(drag.window, "map-event", G_CALLBACK(&onMapped), &drag);
  gtk_widget_show_all(drag.window);

  g_timeout_add_seconds(20, &onTimeout, nullptr);
  gtk_main();
  return drag.ended ? 0 : 2;
}
