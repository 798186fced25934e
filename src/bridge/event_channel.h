#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "base/url.h"
#include "bridge/local_site.h"
#include "bridge/page_load_signals.h"
#include "bridge/event_scripts.h"
#include "bridge/fs_scope.h"
#include "window/window_event.h"
#include "window/window_table.h"

namespace qovin {

// Which events one window's page listens to: (source label or none, event
// name) -> listener identifiers. Its own lock, held per key operation.
class ListenerTable {
 public:
  using Key = std::pair<std::optional<std::string>, std::string>;

  void add(const Key& key, std::uint32_t id);
  // Removes `id` from the first key that holds it; drops the key when empty.
  void removeId(std::uint32_t id);
  [[nodiscard]] bool has(const Key& key) const;

 private:
  mutable std::mutex mutex_;
  std::map<Key, std::set<std::uint32_t>> keys_;
};

// Named events between the host and pages, and between pages.
//
// What the host records for a page lives as long as the page's document: a
// new document in a window starts with an empty listener table (a page that
// reloads cannot unlisten what the old one registered, and a close listener
// left behind would keep the window open for good). Nothing is delivered
// into a document whose address is not local.
class EventChannel {
 public:
  // `signals` are the windows' documents as the receiver counts them;
  // `local` is the only site the channel's scripts may reach.
  EventChannel(std::shared_ptr<WindowTable> windows, EventPageNames names, std::shared_ptr<FsScope> fsScope,
               std::shared_ptr<const PageLoadSignals> signals, std::shared_ptr<const LocalSite> local)
      : windows_(std::move(windows)), names_(std::move(names)), fsScope_(std::move(fsScope)),
        signals_(std::move(signals)), local_(std::move(local)) {}

  [[nodiscard]] const EventPageNames& pageNames() const noexcept { return names_; }

  // Main thread: a new document started in the window (already counted);
  // its table is emptied.
  void documentStarted(const std::string& label);
  // Main thread: the window's current document, to pass to listen/unlisten
  // when its call is received.
  [[nodiscard]] DocumentNumber currentDocument(const std::string& label) const { return signals_->current(label); }

  // Page operations; run on task-pool threads (or the main thread).
  // `document` is the caller's document when its call arrived: once another
  // has started in the window, listen refuses and unlisten does nothing.
  Result<std::uint32_t> listen(const std::string& callerLabel, DocumentNumber document, const std::string& event,
                               const std::optional<std::string>& windowLabel, std::uint64_t handler);
  Status unlisten(const std::string& callerLabel, DocumentNumber document, const std::string& event,
                  std::uint32_t listenerId);
  Status emit(const std::string& callerLabel, const std::string& event, const std::optional<std::string>& windowLabel,
              const nlohmann::json& payload);

  // A window event from the backend, on the main thread: named, delivered
  // to the windows listening for it, and for a close request the keep-open
  // rule applied.
  void onWindowEvent(const std::string& label, WindowEvent& event);

  [[nodiscard]] bool hasListener(const std::string& label, const ListenerTable::Key& key) const;

 private:
  enum class Targets { Listening, All, Label };
  // Main thread: delivers to the chosen windows, stopping at the first failure.
  Status deliver(WindowTable& table, Targets targets, const std::optional<std::string>& targetLabel,
                 const std::string& event, const std::string& sourceLabel, const std::string& payloadJson);
  std::shared_ptr<ListenerTable> tableFor(const std::string& label, bool create);
  // Main thread: runs `script` in the caller's page and then `record`, in one
  // main-thread step, unless another document has started there meanwhile
  // (then neither runs and the answer is false).
  Result<bool> changeListeners(const std::string& callerLabel, DocumentNumber document, std::string script,
                               const std::function<void()>& record);
  void emitForWindow(const std::string& label, const std::string& event, const std::string& payloadJson);
  void windowDestroyed(const std::string& label);

  std::shared_ptr<WindowTable> windows_;
  EventPageNames names_;
  std::shared_ptr<FsScope> fsScope_;
  mutable std::mutex tablesMutex_;
  std::map<std::string, std::shared_ptr<ListenerTable>> tables_;
  std::shared_ptr<const PageLoadSignals> signals_;  // read on the main thread only
  std::shared_ptr<const LocalSite> local_;
};

}  // namespace qovin
