#include "bridge/event_channel.h"

#include <functional>

#include "base/json_writer.h"
#include "base/random_id.h"

namespace qovin {
namespace {

constexpr const char* kWebviewNotFound = "webview not found: invalid label or it was closed";

// Runs one script in one window's page on the main thread, reporting whether
// it could run.
Status evaluateIn(WindowTable& table, const std::string& label, const PageScript& script) {
  NativeWindow* window = table.find(label);
  if (window == nullptr) return Error(kWebviewNotFound);
  return window->evaluateScript(script);
}

constexpr const char* kDocumentGone = "the page that asked for the listener has been replaced by another document";

// Payloads the host builds keep their fields in the documented order.
using Json = nlohmann::ordered_json;

std::string pathsJson(const std::vector<std::string>& paths) { return json::toJsonText(Json(paths)); }

Json sizeJson(const PhysicalSize& size) { return Json{{"width", size.width}, {"height", size.height}}; }

}  // namespace

void ListenerTable::add(const Key& key, std::uint32_t id) {
  std::lock_guard lock(mutex_);
  keys_[key].insert(id);
}

void ListenerTable::removeId(std::uint32_t id) {
  std::lock_guard lock(mutex_);
  for (auto it = keys_.begin(); it != keys_.end(); ++it) {
    if (it->second.erase(id) != 0) {
      if (it->second.empty()) keys_.erase(it);
      return;
    }
  }
}

bool ListenerTable::has(const Key& key) const {
  std::lock_guard lock(mutex_);
  return keys_.count(key) != 0;
}

std::shared_ptr<ListenerTable> EventChannel::tableFor(const std::string& label, bool create) {
  std::lock_guard lock(tablesMutex_);
  auto found = tables_.find(label);
  if (found != tables_.end()) return found->second;
  if (!create) return nullptr;
  return tables_.emplace(label, std::make_shared<ListenerTable>()).first->second;
}

bool EventChannel::hasListener(const std::string& label, const ListenerTable::Key& key) const {
  std::lock_guard lock(tablesMutex_);
  auto found = tables_.find(label);
  return found != tables_.end() && found->second->has(key);
}

void EventChannel::documentStarted(const std::string& label) {
  std::lock_guard lock(tablesMutex_);
  tables_.erase(label);
}

Result<bool> EventChannel::changeListeners(const std::string& callerLabel, DocumentNumber document,
                                           std::string script, const std::function<void()>& record) {
  // The page's store and the host's record change in one main-thread step,
  // so no window event handled on the main thread ever sees them disagree,
  // and a window that ends meanwhile never keeps a record for a closed page.
  return windows_->onMainThread<bool>([&](WindowTable& table) -> Result<bool> {
    if (currentDocument(callerLabel) != document) return false;
    // The listener store lives in local documents only: one of another site
    // that has committed but not yet signalled must not get it.
    Status status = evaluateIn(table, callerLabel, local_->script(std::move(script)));
    if (!status.ok()) return status.error();
    record();
    return true;
  });
}

Result<std::uint32_t> EventChannel::listen(const std::string& callerLabel, DocumentNumber document,
                                           const std::string& event, const std::optional<std::string>& windowLabel,
                                           std::uint64_t handler) {
  auto id = randomU32();
  if (!id.ok()) return id.error();
  // The page learns of the listener before the host records it and before
  // the reply carrying its identifier, so an event can never find the host
  // table ahead of the page's store.
  auto registered = changeListeners(callerLabel, document,
                                    buildListenScript(names_, event, windowLabel, id.value(), handler),
                                    [&] { tableFor(callerLabel, true)->add({windowLabel, event}, id.value()); });
  if (!registered.ok()) return registered.error();
  if (!registered.value()) return Error(kDocumentGone);
  return id.value();
}

Status EventChannel::unlisten(const std::string& callerLabel, DocumentNumber document, const std::string& event,
                              std::uint32_t listenerId) {
  // The host side finds the identifier under any event name. A close
  // request right after the page dropped its handler must not be held open.
  // For a page that is gone there is nothing left to remove.
  auto removed = changeListeners(callerLabel, document, buildUnlistenScript(names_, event, listenerId), [&] {
    if (auto table = tableFor(callerLabel, false)) table->removeId(listenerId);
  });
  if (!removed.ok()) return removed.error();
  return {};
}

Status EventChannel::emit(const std::string& callerLabel, const std::string& event,
                          const std::optional<std::string>& windowLabel, const nlohmann::json& payload) {
  const std::string payloadJson = json::toJsonText(payload);
  auto delivered = windows_->onMainThread<bool>([&](WindowTable& table) -> Result<bool> {
    Status status = deliver(table, windowLabel ? Targets::Label : Targets::All, windowLabel, event, callerLabel,
                            payloadJson);
    if (!status.ok()) return status.error();
    return true;
  });
  if (!delivered.ok()) return delivered.error();
  return {};
}

Status EventChannel::deliver(WindowTable& table, Targets targets, const std::optional<std::string>& targetLabel,
                             const std::string& event, const std::string& sourceLabel,
                             const std::string& payloadJson) {
  // Local documents only (see below), also when the view is between two.
  const PageScript script = local_->script(buildDeliveryScript(
      names_, json::quoteJsonString(event), json::quoteJsonString(sourceLabel), payloadJson));
  for (const auto& label : table.labels()) {
    bool chosen = false;
    switch (targets) {
      case Targets::All:
        chosen = true;
        break;
      case Targets::Label:
        chosen = label == *targetLabel;
        break;
      case Targets::Listening:
        chosen = hasListener(label, {std::nullopt, event}) || hasListener(label, {sourceLabel, event});
        break;
    }
    if (!chosen) continue;
    NativeWindow* window = table.find(label);
    if (window == nullptr) return Error(kWebviewNotFound);
    // A table of a document the engine no longer shows listens for nothing.
    if (targets == Targets::Listening && !signals_->countedDocumentIsShown(*window)) continue;
    // A window that has moved on to another site keeps the host's events to
    // itself: a foreign document could plant records in the page's store.
    if (!local_->isShownIn(*window)) continue;
    Status status = window->evaluateScript(script);
    if (!status.ok()) return status;
  }
  return {};
}

void EventChannel::emitForWindow(const std::string& label, const std::string& event, const std::string& payloadJson) {
  // Window events come from the backend on the main thread; there is no
  // caller to report a failed delivery to.
  (void)deliver(*windows_, Targets::Listening, std::nullopt, event, label, payloadJson);
}

void EventChannel::windowDestroyed(const std::string& label) {
  emitForWindow(label, "host://destroyed", "null");
  const PageScript script = local_->script(buildMetadataRemovalScript(label));
  for (const auto& other : windows_->labels()) {
    if (other != label) (void)evaluateIn(*windows_, other, script);
  }
  std::lock_guard lock(tablesMutex_);
  tables_.erase(label);
}

void EventChannel::onWindowEvent(const std::string& label, WindowEvent& event) {
  namespace we = window_event;
  std::visit(
      [&](auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, we::Resized>) {
          emitForWindow(label, "host://resize", json::toJsonText(sizeJson(e.size)));
        } else if constexpr (std::is_same_v<E, we::Moved>) {
          emitForWindow(label, "host://move", json::toJsonText(Json{{"x", e.position.x}, {"y", e.position.y}}));
        } else if constexpr (std::is_same_v<E, we::CloseRequested>) {
          // A page listening to its own window's close request holds it open,
          // as long as the engine still shows that page: after its process
          // ended, or once the next document committed, nothing holds it.
          const NativeWindow* window = windows_->find(label);
          if (e.signal != nullptr && window != nullptr && signals_->countedDocumentIsShown(*window) &&
              hasListener(label, {label, "host://close-requested"})) {
            e.signal->keepOpen();
          }
          emitForWindow(label, "host://close-requested", "null");
        } else if constexpr (std::is_same_v<E, we::Destroyed>) {
          windowDestroyed(label);
        } else if constexpr (std::is_same_v<E, we::Focused>) {
          emitForWindow(label, e.focused ? "host://focus" : "host://blur", "null");
        } else if constexpr (std::is_same_v<E, we::ScaleFactorChanged>) {
          emitForWindow(label, "host://scale-change",
                        json::toJsonText(Json{{"scaleFactor", e.scaleFactor}, {"size", sizeJson(e.size)}}));
        } else if constexpr (std::is_same_v<E, we::ThemeChanged>) {
          emitForWindow(label, "host://theme-changed", e.theme == Theme::Dark ? "\"dark\"" : "\"light\"");
        } else if constexpr (std::is_same_v<E, we::FileDropHovered>) {
          emitForWindow(label, "host://file-drop-hover", pathsJson(e.paths));
        } else if constexpr (std::is_same_v<E, we::FileDropped>) {
          for (const auto& path : e.paths) fsScope_->allowDropped(path);
          emitForWindow(label, "host://file-drop", pathsJson(e.paths));
        } else if constexpr (std::is_same_v<E, we::FileDropCancelled>) {
          emitForWindow(label, "host://file-drop-cancelled", "null");
        }
      },
      event);
}

}  // namespace qovin
