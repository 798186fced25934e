#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "bridge/local_site.h"
#include "window/message_reply.h"
#include "window/window_table.h"

namespace qovin {

// The document that posted a call, and its own way back where the engine
// offers one. An answer goes to that document while it is still the
// window's: through the message's own reply, else as a script made for the
// posting document's origin. One meant for a document that has gone runs as
// a script only when the window shows a local document of that same origin
// (it finds no callback there and warns): nothing of the host goes into
// another site, nor a remote page's answer into the application.
struct PostingDocument {
  std::string address;                  // the posting document's address, as the engine reported it
  std::uint64_t shown = 0;              // the window's shownDocument().number when the call arrived
  std::shared_ptr<const LocalSite> local;
  std::shared_ptr<MessageReply> reply;  // null: answers are scripts

  // Main thread: whether the window still shows the document that posted.
  // The engine's own count decides, not the page-load signals: a document
  // may call before its signal (the notification query does), and a
  // document's signal may still be on its way after the engine committed it.
  [[nodiscard]] bool isShownIn(const NativeWindow& window) const { return window.shownDocument().number == shown; }
};

// Where a call's one answer goes: the window and the page's two callback
// identifiers. Answering consumes the target, so a call is answered at most
// once; a target dropped without an answer rejects the call itself, so a page
// promise never hangs because of a host bug. Usable from any thread.
class ReplyTarget {
 public:
  ReplyTarget(std::shared_ptr<ScriptRunner> runner, std::string label, std::uint64_t callback, std::uint64_t error,
              PostingDocument posting)
      : runner_(std::move(runner)), label_(std::move(label)), callback_(callback), error_(error),
        posting_(std::move(posting)) {}
  ReplyTarget(ReplyTarget&& other) noexcept;
  ReplyTarget& operator=(ReplyTarget&&) = delete;
  ReplyTarget(const ReplyTarget&) = delete;
  ReplyTarget& operator=(const ReplyTarget&) = delete;
  ~ReplyTarget();

  // Values keep their object members in insertion order; a plain
  // nlohmann::json converts implicitly (its members are sorted).
  void resolve(const nlohmann::ordered_json& value) &&;
  void reject(const nlohmann::ordered_json& value) &&;

  [[nodiscard]] const std::string& label() const noexcept { return label_; }
  [[nodiscard]] std::uint64_t callbackId() const noexcept { return callback_; }
  [[nodiscard]] std::uint64_t errorId() const noexcept { return error_; }

 private:
  void answer(std::uint64_t id, const nlohmann::ordered_json& value);

  std::shared_ptr<ScriptRunner> runner_;  // null once answered or moved from
  std::string label_;
  std::uint64_t callback_;
  std::uint64_t error_;
  PostingDocument posting_;
};

}  // namespace qovin
