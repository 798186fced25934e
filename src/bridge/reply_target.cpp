#include "bridge/reply_target.h"

#include "base/json_writer.h"
#include "bridge/reply_script.h"

namespace qovin {

ReplyTarget::ReplyTarget(ReplyTarget&& other) noexcept
    : runner_(std::move(other.runner_)), label_(std::move(other.label_)), callback_(other.callback_),
      error_(other.error_), posting_(std::move(other.posting_)) {}

ReplyTarget::~ReplyTarget() {
  if (runner_) answer(error_, json::quoteJsonString("the host ended this call without an answer"));
}

void ReplyTarget::resolve(const nlohmann::ordered_json& value) && {
  if (runner_) answer(callback_, json::toJsonText(value));
}

void ReplyTarget::reject(const nlohmann::ordered_json& value) && {
  if (runner_) answer(error_, json::toJsonText(value));
}

void ReplyTarget::answer(std::uint64_t id, std::string jsonText) {
  auto runner = std::move(runner_);
  runner_.reset();
  if (!posting_.reply) {
    runner->runScript(label_, buildReplyScriptFromText(id, jsonText));
    return;
  }
  runner->withWindow(label_, [posting = std::move(posting_), label = label_, id,
                              jsonText = std::move(jsonText)](NativeWindow& window) {
    if (posting.counts->current(label) == posting.document) {
      posting.reply->send(buildAnswerText(id, jsonText));
      return;
    }
    (void)window.evaluateScript(buildReplyScriptFromText(id, jsonText));
  });
}

}  // namespace qovin
