#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "window/gtk/view_documents.h"
#include "window/message_reply.h"

namespace qovin::gtk {

// The engine's reply to one message of the relay's text handler. The core
// sends through it only while the posting document is the one the view shows
// (it keeps that document's number); the reply itself refuses while the view
// is gone or on its way to another document. Its promise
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
  std::thread::id mainThread_;
  bool sent_ = false;
};

}  // namespace qovin::gtk
