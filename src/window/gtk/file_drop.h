#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "window/window_event.h"

namespace qovin::gtk {

// Takes file drags from other programs away from the web view and reports
// them as hovered (with paths), dropped (with paths) or cancelled, so the
// page's own drop handlers never see the files. Drags from inside the page
// and drags without files stay with the engine.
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
  void reset();

  GtkWidget* widget_;
  Report report_;
  GdkDragContext* drag_ = nullptr;  // the file drag in progress; compared, never used after it ends
  bool hovered_ = false;
  bool dropping_ = false;
  guint pendingCancel_ = 0;
};

}  // namespace qovin::gtk
