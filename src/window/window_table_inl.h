#pragma once

#include <future>

namespace qovin {

template <typename T>
Result<T> WindowTable::onMainThread(std::function<Result<T>(WindowTable&)> work) {
  if (platform_.isMainThread()) return work(*this);
  // Only the posted task holds the promise. If the platform drops the task
  // (the loop has ended), destroying it breaks the promise and the waiter wakes.
  auto promise = std::make_shared<std::promise<Result<T>>>();
  std::future<Result<T>> answer = promise->get_future();
  std::weak_ptr<WindowTable> weak = weak_from_this();
  platform_.postToMainThread([weak, promise = std::move(promise), work = std::move(work)]() mutable {
    auto table = weak.lock();
    if (!table) {
      promise->set_value(Error("the window table is gone"));
      return;
    }
    promise->set_value(work(*table));
  });
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return Error("the event loop has stopped");
  }
}

}  // namespace qovin
