#include "bridge/reply_target.h"

#include "bridge/reply_script.h"

namespace qovin {

ReplyTarget::ReplyTarget(ReplyTarget&& other) noexcept
    : runner_(std::move(other.runner_)), label_(std::move(other.label_)), callback_(other.callback_),
      error_(other.error_), posting_(std::move(other.posting_)) {}

ReplyTarget::~ReplyTarget() {
  if (runner_) answer(error_, "the host ended this call without an answer");
}

void ReplyTarget::resolve(const nlohmann::ordered_json& value) && {
  if (runner_) answer(callback_, value);
}

void ReplyTarget::reject(const nlohmann::ordered_json& value) && {
  if (runner_) answer(error_, value);
}

void ReplyTarget::answer(std::uint64_t id, const nlohmann::ordered_json& value) {
  auto runner = std::move(runner_);
  runner_.reset();
  if (!posting_.counts) {
    runner->runScript(label_, buildReplyScript(id, value));
    return;
  }
  if (!posting_.reply) {
    runner->withWindow(label_, [posting = std::move(posting_), script = buildReplyScript(id, value)](
                                   NativeWindow& window) {
      if (posting.isShownIn(window)) {
        (void)window.evaluateScript(script);
      } else if (posting.counts->showsLocalDocument(window)) {
        (void)window.evaluateScript(posting.counts->onlyInLocalDocument(script));
      }
    });
    return;
  }
  // Written once, as the answer text; the script for a document that has
  // gone is made from it.
  runner->withWindow(label_, [posting = std::move(posting_), answer = buildAnswerText(id, value)](
                                 NativeWindow& window) {
    if (posting.isShownIn(window) && posting.reply->send(answer) == MessageReply::Delivery::Sent) return;
    if (!posting.counts->showsLocalDocument(window)) return;
    if (auto script = replyScriptForAnswer(answer)) {
      (void)window.evaluateScript(posting.counts->onlyInLocalDocument(*script));
    }
  });
}

}  // namespace qovin
