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
  // To the posting document; to another one only when it is a local
  // document (where the script finds no callback and warns), and in either
  // case only in a document of the posting document's origin.
  const auto mayRunIn = [](const PostingDocument& posting, const NativeWindow& window) {
    return posting.isShownIn(window) || (posting.local && posting.local->isShownIn(window));
  };
  if (!posting_.reply) {
    runner->withWindow(label_, [posting = std::move(posting_), script = buildReplyScript(id, value),
                                mayRunIn](NativeWindow& window) mutable {
      if (mayRunIn(posting, window)) {
        (void)window.evaluateScript(PageScript::forDocumentAt(posting.address, std::move(script)));
      }
    });
    return;
  }
  // Written once, as the answer text; the script is made from it only when
  // the engine's reply cannot take it.
  runner->withWindow(label_, [posting = std::move(posting_), answer = buildAnswerText(id, value),
                              mayRunIn](NativeWindow& window) {
    if (posting.isShownIn(window) && posting.reply->send(answer) == MessageReply::Delivery::Sent) return;
    if (!mayRunIn(posting, window)) return;
    if (auto script = replyScriptForAnswer(answer)) {
      (void)window.evaluateScript(PageScript::forDocumentAt(posting.address, std::move(*script)));
    }
  });
}

}  // namespace qovin
