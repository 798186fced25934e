#include "window/gtk/file_drop.h"

#include <string>
#include <vector>

namespace qovin::gtk {
namespace {

GdkAtom uriListAtom() { return gdk_atom_intern_static_string("text/uri-list"); }

// A drag offering an address list may be files or a link; only its data tells.
bool isUriListDragFromOutside(GdkDragContext* drag) {
  if (gtk_drag_get_source_widget(drag) != nullptr) return false;  // started inside this process
  for (GList* target = gdk_drag_context_list_targets(drag); target != nullptr; target = target->next) {
    if (GDK_POINTER_TO_ATOM(target->data) == uriListAtom()) return true;
  }
  return false;
}

std::vector<std::string> filePaths(GtkSelectionData* data) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  if (uris == nullptr) return paths;
  for (gchar** uri = uris; *uri != nullptr; ++uri) {
    // Only local files have a path; other dragged addresses are left out.
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  return paths;
}

}  // namespace

FileDropTarget::FileDropTarget(GtkWidget* widget, Report report) : widget_(widget), report_(std::move(report)) {
  // Connected ahead of the web view's own class handlers: a handled motion or
  // drop stops the emission before the engine sees it.
  g_signal_connect(widget_, "drag-motion", G_CALLBACK(&FileDropTarget::onMotion), this);
  g_signal_connect(widget_, "drag-leave", G_CALLBACK(&FileDropTarget::onLeave), this);
  g_signal_connect(widget_, "drag-drop", G_CALLBACK(&FileDropTarget::onDrop), this);
  g_signal_connect(widget_, "drag-data-received", G_CALLBACK(&FileDropTarget::onData), this);
}

FileDropTarget::~FileDropTarget() {
  if (pendingCancel_ != 0) g_source_remove(pendingCancel_);
  g_signal_handlers_disconnect_by_data(widget_, this);
}

void FileDropTarget::reset() {
  drag_.reset();
  hovered_ = false;
  dropping_ = false;
}

void FileDropTarget::requestPaths(GdkDragContext* drag, guint time) {
  gtk_drag_get_data(widget_, drag, uriListAtom(), time);
}

// The drag carries no local file: it belongs to the page. The engine has not
// seen it yet, so it gets the last position as if the drag had just entered;
// from then on every signal of this drag passes by.
void FileDropTarget::decline() {
  GdkDragContext* drag = drag_.get();
  declined_ = std::move(drag_);
  reset();
  gboolean handled = FALSE;
  g_signal_emit_by_name(widget_, "drag-motion", drag, lastMotion_.x, lastMotion_.y, lastMotion_.time, &handled);
  if (!handled) gdk_drag_status(drag, static_cast<GdkDragAction>(0), lastMotion_.time);
}

gboolean FileDropTarget::onMotion(GtkWidget*, GdkDragContext* drag, gint x, gint y, guint time, gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  if (drag == target->declined_.get()) return FALSE;
  if (drag != target->drag_.get()) {
    if (!isUriListDragFromOutside(drag)) return FALSE;
    target->reset();
    target->drag_ = GObjectHolder<GdkDragContext>::retain(drag);
    target->requestPaths(drag, time);  // the answer decides whose drag it is
  }
  if (target->pendingCancel_ != 0) {  // left and came back: the same drag goes on
    g_source_remove(target->pendingCancel_);
    target->pendingCancel_ = 0;
  }
  target->lastMotion_ = {x, y, time};
  // Until the answer comes the drag gets no status, so its source waits.
  if (target->hovered_) gdk_drag_status(drag, GDK_ACTION_COPY, time);
  return TRUE;
}

void FileDropTarget::onLeave(GtkWidget* widget, GdkDragContext* drag, guint, gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  if (drag != target->drag_.get()) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");
  // GTK sends a leave right before every drop, so a leave is only a cancel
  // once the loop comes round without a drop.
  if (target->pendingCancel_ == 0) target->pendingCancel_ = g_idle_add(&FileDropTarget::onLeaveSettled, target);
}

gboolean FileDropTarget::onLeaveSettled(gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  target->pendingCancel_ = 0;
  const bool wasHovered = target->hovered_;
  target->reset();
  if (wasHovered) {
    WindowEvent cancelled = window_event::FileDropCancelled{};
    target->report_(cancelled);
  }
  return G_SOURCE_REMOVE;
}

gboolean FileDropTarget::onDrop(GtkWidget*, GdkDragContext* drag, gint, gint, guint time, gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  if (drag != target->drag_.get()) return FALSE;
  if (target->pendingCancel_ != 0) {
    g_source_remove(target->pendingCancel_);
    target->pendingCancel_ = 0;
  }
  target->dropping_ = true;
  target->requestPaths(drag, time);
  return TRUE;
}

void FileDropTarget::onData(GtkWidget* widget, GdkDragContext* drag, gint, gint, GtkSelectionData* data, guint,
                            guint time, gpointer self) {
  auto* target = static_cast<FileDropTarget*>(self);
  if (drag != target->drag_.get()) return;
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  std::vector<std::string> paths = filePaths(data);
  if (target->dropping_) {
    // Dropped before its first answer said what it carries: without files
    // it is too late to hand it to the engine, so it fails quietly.
    const bool taken = target->hovered_ || !paths.empty();
    gtk_drag_finish(drag, taken, FALSE, time);
    target->reset();
    if (!taken) return;
    WindowEvent dropped = window_event::FileDropped{std::move(paths)};
    target->report_(dropped);
  } else if (!target->hovered_) {
    if (paths.empty()) {
      target->decline();
      return;
    }
    target->hovered_ = true;
    gdk_drag_status(drag, GDK_ACTION_COPY, target->lastMotion_.time);
    WindowEvent hovered = window_event::FileDropHovered{std::move(paths)};
    target->report_(hovered);
  }
}

}  // namespace qovin::gtk
