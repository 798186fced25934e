#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "base/result.h"
#include "window/gtk/glib_task_pool.h"
#include "window/gtk/gobject_holder.h"
#include "window/gtk/main_thread_queue.h"
#include "window/platform.h"

namespace qovin::gtk {

// The Linux platform: GTK 3 windows with WebKitGTK views on the GLib main
// loop of the thread that creates it, which becomes the main thread.
class GtkPlatform final : public Platform {
 public:
  // Initialises GTK without handing it the command line (the program takes
  // no arguments, and GTK's own options must not change it). Fails when no
  // display can be opened.
  static Result<std::unique_ptr<GtkPlatform>> create();
  GtkPlatform(const GtkPlatform&) = delete;
  GtkPlatform& operator=(const GtkPlatform&) = delete;
  ~GtkPlatform() override;

  bool isMainThread() const override { return std::this_thread::get_id() == mainThread_; }
  NativePost nativePost() const override { return NativePost::WebKitGtk; }
  void postToMainThread(std::function<void()> task) override { queue_.post(std::move(task)); }
  TaskPool& taskPool() override;
  Result<std::unique_ptr<NativeWindow>> createWindow(const PendingWindow& pending, WindowListener& listener) override;
  int runLoop() override;
  void requestExit(int status) override;
  std::optional<OsError> openLink(const std::string& link, const std::optional<std::string>& program) override;
  std::optional<std::string> localAppDataFolder() const override;

  // Waits for the task pool after the loop has ended, so no task outlives
  // the core it works for.
  void stopTaskPool();

  // The engine context for a data folder, shared by every window that uses
  // the same folder (two contexts on one folder would fight over its files).
  WebKitWebContext* webContextFor(const std::optional<std::string>& dataFolder);

 private:
  GtkPlatform();

  std::thread::id mainThread_;
  MainThreadQueue queue_;
  std::mutex poolMutex_;
  std::unique_ptr<GlibTaskPool> pool_;
  GMainLoop* loop_ = nullptr;
  std::optional<int> exitStatus_;
  std::map<std::filesystem::path, GObjectHolder<WebKitWebContext>> contexts_;
};

// Debug builds stop at a backend entry point called off the main thread.
void assertMainThread(const Platform& platform);

}  // namespace qovin::gtk
