#include "bridge/reply_target.h"

#include "bridge/reply_script.h"

namespace qovin {

ReplyTarget::ReplyTarget(ReplyTarget&& other) noexcept
    : runner_(std::move(other.runner_)), label_(std::move(other.label_)), callback_(other.callback_),
      error_(other.error_) {}

ReplyTarget::~ReplyTarget() {
  if (runner_) answer(error_, "the host ended this call without an answer");
}

void ReplyTarget::resolve(const nlohmann::json& value) && { answer(callback_, value); }

void ReplyTarget::reject(const nlohmann::json& value) && { answer(error_, value); }

void ReplyTarget::answer(std::uint64_t id, const nlohmann::json& value) {
  if (!runner_) return;
  auto runner = std::move(runner_);
  runner_.reset();
  runner->runScript(label_, buildReplyScript(id, value));
}

}  // namespace qovin
