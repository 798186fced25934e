// The GTK backend's main-thread queue on a private GLib main context: posting
// order, and what happens to work once the loop has ended.
#include "window/gtk/main_thread_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

#include "window/gtk/glib_task_pool.h"

namespace qovin::gtk {
namespace {

using namespace std::chrono_literals;

class MainThreadQueueTest : public ::testing::Test {
 protected:
  MainThreadQueueTest() : context_(g_main_context_new()), queue_(std::make_unique<MainThreadQueue>(context_)) {}
  ~MainThreadQueueTest() override {
    queue_.reset();
    g_main_context_unref(context_);
  }

  // Runs the context until `done` holds, for at most two seconds.
  template <typename Predicate>
  bool iterateUntil(Predicate done) {
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!done() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(context_, FALSE);
    return done();
  }

  GMainContext* context_;
  std::unique_ptr<MainThreadQueue> queue_;
};

TEST_F(MainThreadQueueTest, RunsEveryTaskOnTheLoopInEachPostersOrder) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 500;  // several dispatch batches each
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<int> ran{0};
  std::latch start(kThreads + 1);
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kPerThread; ++i) {
        queue_->post([&, t, i] {
          seen[t].push_back(i);  // only the loop's thread touches `seen`
          ++ran;
        });
      }
    });
  }
  // The loop dispatches while the posters are still posting, so the idle
  // source is removed and attached again under their feet.
  start.arrive_and_wait();
  const bool allRan = iterateUntil([&] { return ran == kThreads * kPerThread; });
  for (auto& poster : posters) poster.join();
  ASSERT_TRUE(allRan);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kPerThread));
    for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i) << "poster " << t;
  }
}

TEST_F(MainThreadQueueTest, ATaskPostedByATaskRunsAfterTheOnesAlreadyQueued) {
  std::vector<int> order;
  queue_->post([&] {
    order.push_back(1);
    queue_->post([&] { order.push_back(3); });
  });
  queue_->post([&] { order.push_back(2); });
  ASSERT_TRUE(iterateUntil([&] { return order.size() == 3; }));
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(MainThreadQueueTest, StopDropsQueuedAndLaterWorkAndWakesItsWaiters) {
  // A worker waits for an answer from the loop, as a window query from a
  // task does; the loop ends before answering.
  auto promise = std::make_shared<std::promise<int>>();
  std::future<int> answer = promise->get_future();
  bool ran = false;
  queue_->post([promise, &ran] {
    ran = true;
    promise->set_value(1);
  });
  promise.reset();
  queue_->stop();
  EXPECT_THROW(answer.get(), std::future_error);  // broken, not hanging

  auto later = std::make_shared<int>(0);
  queue_->post([later, &ran] { ran = true; });
  EXPECT_EQ(later.use_count(), 1);  // destroyed at once, never queued
  for (int i = 0; i < 10; ++i) g_main_context_iteration(context_, FALSE);
  EXPECT_FALSE(ran);
}

TEST_F(MainThreadQueueTest, StopFromInsideATaskEndsTheBatch) {
  bool secondRan = false;
  queue_->post([&] { queue_->stop(); });
  queue_->post([&] { secondRan = true; });
  for (int i = 0; i < 10; ++i) g_main_context_iteration(context_, FALSE);
  EXPECT_FALSE(secondRan);
}

TEST_F(MainThreadQueueTest, StopWhilePostersPostRunsNothingLaterAndWakesEveryWaiter) {
  // Workers post tasks they then wait on, as window queries from the pool
  // do, while the loop runs and then ends. Every waiter wakes, answered
  // before the end or broken by it, and nothing runs after stop().
  constexpr int kThreads = 4;
  constexpr int kPerThread = 300;
  int served = 0;  // only the loop's thread touches it
  std::vector<int> answered(kThreads, 0);
  std::vector<int> broken(kThreads, 0);
  std::latch start(kThreads + 1);
  std::vector<std::thread> posters;
  for (int t = 0; t < kThreads; ++t) {
    posters.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kPerThread; ++i) {
        auto promise = std::make_shared<std::promise<int>>();
        std::future<int> answer = promise->get_future();
        queue_->post([promise, &served] {
          ++served;
          promise->set_value(1);
        });
        promise.reset();
        try {
          answered[t] += answer.get();
        } catch (const std::future_error&) {
          ++broken[t];
        }
      }
    });
  }
  start.arrive_and_wait();
  const bool servedSome = iterateUntil([&] { return served >= kThreads * kPerThread / 3; });
  queue_->stop();  // the posters are still posting
  const int servedAtStop = served;
  for (auto& poster : posters) poster.join();
  ASSERT_TRUE(servedSome);
  for (int i = 0; i < 10; ++i) g_main_context_iteration(context_, FALSE);
  EXPECT_EQ(served, servedAtStop);
  int totalAnswered = 0;
  int totalBroken = 0;
  for (int t = 0; t < kThreads; ++t) {
    totalAnswered += answered[t];
    totalBroken += broken[t];
  }
  EXPECT_EQ(totalAnswered, served);
  EXPECT_GT(totalBroken, 0);
  EXPECT_EQ(totalAnswered + totalBroken, kThreads * kPerThread);
}

TEST(GlibTaskPoolTest, TasksSpawnedFromManyThreadsAtOnceAllRunAndTheirWritesAreSeenAfterTheEnd) {
  constexpr int kSpawners = 4;
  constexpr int kPerSpawner = 200;
  // Plain slots, one per task: the pool's end must order every task's write
  // before the reads below.
  std::vector<int> runs(kSpawners * kPerSpawner, 0);
  const auto caller = std::this_thread::get_id();
  std::vector<int> onSpawner(kSpawners * kPerSpawner, 0);
  {
    GlibTaskPool pool;
    std::latch start(kSpawners);
    std::vector<std::thread> spawners;
    for (int s = 0; s < kSpawners; ++s) {
      spawners.emplace_back([&, s] {
        start.arrive_and_wait();
        const auto spawner = std::this_thread::get_id();
        for (int i = 0; i < kPerSpawner; ++i) {
          const int slot = s * kPerSpawner + i;
          pool.spawn([&, slot, spawner] {
            ++runs[slot];
            const auto self = std::this_thread::get_id();
            if (self == spawner || self == caller) ++onSpawner[slot];
          });
        }
      });
    }
    for (auto& spawner : spawners) spawner.join();
  }
  for (int slot = 0; slot < kSpawners * kPerSpawner; ++slot) {
    ASSERT_EQ(runs[slot], 1) << "task " << slot;
    ASSERT_EQ(onSpawner[slot], 0) << "task " << slot;
  }
}

TEST(GlibTaskPoolTest, RunsTasksOffTheCallingThreadAndWaitsForThemWhenDestroyed) {
  constexpr int kTasks = 200;
  std::atomic<int> done{0};
  std::atomic<int> onCaller{0};
  const auto caller = std::this_thread::get_id();
  {
    GlibTaskPool pool;
    for (int i = 0; i < kTasks; ++i) {
      pool.spawn([&] {
        if (std::this_thread::get_id() == caller) ++onCaller;
        std::this_thread::sleep_for(100us);
        ++done;
      });
    }
  }
  EXPECT_EQ(done, kTasks);
  EXPECT_EQ(onCaller, 0);
}

TEST(GlibTaskPoolTest, AThrowingTaskDoesNotTakeThePoolDown) {
  std::atomic<bool> after{false};
  {
    GlibTaskPool pool;
    pool.spawn([] { throw std::runtime_error("task failure"); });
    pool.spawn([&] { after = true; });
  }
  EXPECT_TRUE(after);
}

}  // namespace
}  // namespace qovin::gtk
