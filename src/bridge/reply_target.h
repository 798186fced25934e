#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "window/window_table.h"

namespace qovin {

// Where a call's one answer goes: the window and the page's two callback
// identifiers. Answering consumes the target, so a call is answered at most
// once; a target dropped without an answer rejects the call itself, so a page
// promise never hangs because of a host bug. Usable from any thread.
class ReplyTarget {
 public:
  ReplyTarget(std::shared_ptr<ScriptRunner> runner, std::string label, std::uint64_t callback, std::uint64_t error)
      : runner_(std::move(runner)), label_(std::move(label)), callback_(callback), error_(error) {}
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
  void answer(std::uint64_t id, const std::string& jsonText);

  std::shared_ptr<ScriptRunner> runner_;  // null once answered or moved from
  std::string label_;
  std::uint64_t callback_;
  std::uint64_t error_;
};

}  // namespace qovin
