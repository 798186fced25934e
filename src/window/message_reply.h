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
    // The view is gone or on its way to another document: the engine might
    // settle a promise no one holds any more, so nothing was sent and the
    // answer is the caller's to place. (Whether the view still shows the
    // posting document at all is the caller's to check first.)
    DocumentGone,
  };

  virtual ~MessageReply() = default;
  // Sends `answer` to the posting document, at most once.
  [[nodiscard]] virtual Delivery send(const std::string& answer) = 0;
};

}  // namespace qovin
