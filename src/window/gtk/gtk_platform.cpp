/*
 * Runs the GTK main loop and owns what the windows share: the task queue to the main thread, a
 * worker pool made on first use and one web context per data folder. create() must initialise GTK
 * before an object exists; runLoop() then blocks until requestExit() records a status. Shutdown
 * stops the queue before it waits for the pool, so what late tasks post is dropped.
 */
#include "window/gtk/gtk_platform.h"

#include <cassert>
#include <cstdlib>

#include "window/gtk/link_opener_gio.h"
#include "window/gtk/native_gtk_window.h"

namespace qovin::gtk {
namespace {

std::optional<std::filesystem::path> absoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  std::filesystem::path path(value);
  // The XDG base directory rules ignore relative paths.
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

WebKitWebContext* newContext(const std::filesystem::path& folder) {
  const std::string data = folder.string();
  const std::string cache = (folder / "cache").string();
  auto* manager = webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                                  cache.c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  // The context holds its own reference to the manager, so ours is released; the caller owns the
  // returned context.
  g_object_unref(manager);
  // Cookies are kept in memory unless told otherwise; a login must survive a
  // restart.
  const std::string cookies = (folder / "cookies.sqlite").string();
  webkit_cookie_manager_set_persistent_storage(webkit_web_context_get_cookie_manager(context), cookies.c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  return context;
}

}  // namespace

void assertMainThread([[maybe_unused]] const Platform& platform) { assert(platform.isMainThread()); }

GtkPlatform::GtkPlatform() : mainThread_(std::this_thread::get_id()), queue_(g_main_context_default()) {}

Result<std::unique_ptr<GtkPlatform>> GtkPlatform::create() {
  // gtk_init would end the process on failure instead of letting us return an error.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = std::getenv("DISPLAY");
    return Error("failed to initialize GTK", {std::string("cannot open display: ") + (display != nullptr ? display : "")});
  }
  return std::unique_ptr<GtkPlatform>(new GtkPlatform());
}

GtkPlatform::~GtkPlatform() {
  queue_.stop();
  stopTaskPool();
  if (loop_ != nullptr) g_main_loop_unref(loop_);
}

TaskPool& GtkPlatform::taskPool() {
  // Held across check and creation, so two first calls from different threads cannot build two
  // pools.
  std::lock_guard lock(poolMutex_);
  if (!pool_) pool_ = std::make_unique<GlibTaskPool>();
  return *pool_;
}

void GtkPlatform::stopTaskPool() {
  // Declared outside the inner block so that it is destroyed after the lock is released: its
  // destructor waits for the tasks, and a task blocked on poolMutex_ would then never finish.
  std::unique_ptr<GlibTaskPool> pool;
  {
    std::lock_guard lock(poolMutex_);
    pool = std::move(pool_);
  }
  // Destroyed outside the lock: a finishing task may still ask for the pool.
}

Result<std::unique_ptr<NativeWindow>> GtkPlatform::createWindow(const PendingWindow& pending,
                                                                WindowListener& listener) {
  assertMainThread(*this);
  auto window = NativeGtkWindow::create(*this, pending, listener);
  if (!window.ok()) return window.error();
  return std::unique_ptr<NativeWindow>(std::move(window).value());
}

int GtkPlatform::runLoop() {
  assertMainThread(*this);
  // An exit requested before the loop exists has nothing to quit, so the recorded status skips the
  // loop instead.
  if (!exitStatus_) {
    loop_ = g_main_loop_new(g_main_context_default(), FALSE);
    g_main_loop_run(loop_);
  }
  queue_.stop();
  return exitStatus_.value_or(0);
}

void GtkPlatform::requestExit(int status) {
  assertMainThread(*this);
  if (exitStatus_) return;  // the first request decides the status
  exitStatus_ = status;
  if (loop_ != nullptr) g_main_loop_quit(loop_);
}

std::optional<OsError> GtkPlatform::openLink(const std::string& link, const std::optional<std::string>& program) {
  return openLinkWithGio(link, program);
}

std::optional<std::string> GtkPlatform::localAppDataFolder() const {
  // A relative XDG_DATA_HOME such as "data" counts as unset; with HOME=/home/user the answer is
  // then /home/user/.local/share.
  if (auto dataHome = absoluteFromEnvironment("XDG_DATA_HOME")) return dataHome->string();
  std::optional<std::filesystem::path> home = absoluteFromEnvironment("HOME");
  if (!home) {
    const char* passwdHome = g_get_home_dir();
    if (passwdHome == nullptr || *passwdHome == '\0') return std::nullopt;
    home = passwdHome;
  }
  return (*home / ".local" / "share").string();
}

WebKitWebContext* GtkPlatform::webContextFor(const std::optional<std::string>& dataFolder) {
  // No folder: the engine keeps its data where it chooses.
  if (!dataFolder) return webkit_web_context_get_default();
  const std::filesystem::path folder(*dataFolder);
  auto found = contexts_.find(folder);
  if (found == contexts_.end()) {
    // Adopted, not retained: newContext already hands over one reference, and the map keeps it as
    // long as the platform lives. The default context returned above is borrowed and never enters
    // the map.
    found = contexts_.emplace(folder, GObjectHolder<WebKitWebContext>::adopt(newContext(folder))).first;
  }
  return found->second.get();
}

}  // namespace qovin::gtk
