#pragma once

#include <string>

namespace qovin {

// The engine's own way back to the one document that posted a message (on
// WebKitGTK, the reply to a script message). It carries one answer text to
// that document's page-side scripts without compiling a script for it. Used
// on the main thread; may be dropped unused from any thread, and a dropped
// channel tells the page there is nothing to hand on.
class MessageReply {
 public:
  enum class Delivery {
    Sent,
    // The view has committed another document since the message came, or is
    // on its way to one: the engine might settle a promise no one holds any
    // more, so nothing was sent and the answer is the caller's to place.
    DocumentGone,
  };

  virtual ~MessageReply() = default;
  // Sends `answer` to the posting document, at most once.
  [[nodiscard]] virtual Delivery send(const std::string& answer) = 0;
};

}  // namespace qovin
