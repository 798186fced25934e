#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "window/message_reply.h"

namespace qovin::gtk {

// What a view's replies need to know of it: the documents it has committed,
// whether it is on its way to the next one, and the view itself while it
// lives. Main thread only.
struct ViewDocuments {
  std::uint64_t committed = 0;
  std::string committedUrl;       // the address the last committed document has
  bool navigating = false;        // from a load's start until it commits or ends
  WebKitWebView* view = nullptr;  // null once the view is gone
};

// The engine's reply to one message of the relay's text handler. Its promise
// in the host's script world settles with the answer text; a reply dropped
// unanswered settles it with no value, which the relay takes as nothing to
// hand on. The engine's objects are released on the main thread, whichever
// thread drops the reply.
class ScriptMessageReply final : public MessageReply {
 public:
  // Takes a reference to both; `context` makes the answer's value.
  ScriptMessageReply(WebKitScriptMessageReply* reply, JSCContext* context,
                     std::shared_ptr<const ViewDocuments> documents);
  ScriptMessageReply(const ScriptMessageReply&) = delete;
  ScriptMessageReply& operator=(const ScriptMessageReply&) = delete;
  ~ScriptMessageReply() override;

  [[nodiscard]] Delivery send(const std::string& answer) override;

 private:
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::shared_ptr<const ViewDocuments> documents_;
  std::uint64_t document_;  // documents_->committed when the message came
  std::thread::id mainThread_;
  bool sent_ = false;
};

}  // namespace qovin::gtk
