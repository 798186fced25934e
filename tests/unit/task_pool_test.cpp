// The platform's task pool as the core uses it: asked for and fed from any
// thread, while the main thread keeps serving its queue.
#include <latch>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fake/fake_platform.h"

namespace qovin {
namespace {

TEST(TaskPoolTest, ThreadsThatAskForThePoolAtOnceShareOneAndEveryTaskRunsOnceOffTheMainThread) {
  constexpr int kSpawners = 4;
  constexpr int kPerSpawner = 50;
  // Each round starts without a pool, so its first use races the others
  // and the main thread's settling.
  for (int round = 0; round < 20; ++round) {
    fake::FakePlatform platform;
    // One slot per task, written only by the task itself: a task run twice,
    // or not at all, shows in its slot.
    std::vector<int> runs(kSpawners * kPerSpawner, 0);
    std::vector<int> onMain(kSpawners * kPerSpawner, 0);
    std::vector<TaskPool*> pools(kSpawners, nullptr);
    std::latch start(kSpawners + 1);
    std::vector<std::thread> spawners;
    for (int s = 0; s < kSpawners; ++s) {
      spawners.emplace_back([&, s] {
        start.arrive_and_wait();
        pools[s] = &platform.taskPool();
        for (int i = 0; i < kPerSpawner; ++i) {
          const int slot = s * kPerSpawner + i;
          platform.taskPool().spawn([&, slot] {
            ++runs[slot];
            if (platform.isMainThread()) ++onMain[slot];
            // Some tasks post to the main thread, as replies do.
            if (slot % 5 == 0) platform.postToMainThread([] {});
          });
        }
      });
    }
    start.arrive_and_wait();
    for (int settled = 0; settled < 10; ++settled) platform.settle();  // while the spawners work
    for (auto& spawner : spawners) spawner.join();
    platform.settle();

    ASSERT_EQ(std::set<TaskPool*>(pools.begin(), pools.end()).size(), 1u) << "round " << round;
    for (int slot = 0; slot < kSpawners * kPerSpawner; ++slot) {
      ASSERT_EQ(runs[slot], 1) << "round " << round << ", task " << slot;
      ASSERT_EQ(onMain[slot], 0) << "round " << round << ", task " << slot;
    }
    ASSERT_EQ(platform.pendingCount(), 0u);
  }
}

}  // namespace
}  // namespace qovin
