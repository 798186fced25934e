#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "window/gtk/gobject_holder.h"
#include "window/window_event.h"

namespace qovin::gtk {

// Takes drags of local files from other programs away from the web view and
// reports them as hovered (with paths), dropped (with paths) or cancelled, so
// the page's own drop handlers never see the files. Drags from inside the
// page, and drags that carry no local file (a link or text dragged from a
// browser), stay with the engine and reach the page as usual.
class FileDropTarget {
 public:
  using Report = std::function<void(WindowEvent&)>;
  FileDropTarget(GtkWidget* widget, Report report);
  FileDropTarget(const FileDropTarget&) = delete;
  FileDropTarget& operator=(const FileDropTarget&) = delete;
  ~FileDropTarget();

 private:
  static gboolean onMotion(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time, gpointer self);
  static void onLeave(GtkWidget* widget, GdkDragContext* drag, guint time, gpointer self);
  static gboolean onDrop(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time, gpointer self);
  static void onData(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, GtkSelectionData* data, guint info,
                     guint time, gpointer self);
  static gboolean onLeaveSettled(gpointer self);

  void requestPaths(GdkDragContext* drag, guint time);
  void decline();
  void reset();

  struct Motion {
    gint x = 0;
    gint y = 0;
    guint time = 0;
  };

  GtkWidget* widget_;
  Report report_;
  // The drag being looked at or taken over, and the last drag found to carry
  // no files. Both are held so that a later drag cannot reuse the address.
  GObjectHolder<GdkDragContext> drag_;
  GObjectHolder<GdkDragContext> declined_;
  Motion lastMotion_;
  bool hovered_ = false;  // drag_ carries local files and its hover was reported
  bool dropping_ = false;
  guint pendingCancel_ = 0;
};

}  // namespace qovin::gtk
