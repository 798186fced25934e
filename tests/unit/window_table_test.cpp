#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "fake/spin_until.h"
#include "fake/fake_platform.h"
#include "window/window_table.h"

namespace qovin {
namespace {

class WindowTableTest : public ::testing::Test {
 protected:
  WindowTableTest() : table_(std::make_shared<WindowTable>(platform_)) {
    fake::WindowState state;
    state.currentUrl = "https://app.example/";
    auto window = std::make_unique<fake::FakeWindow>("main", state);
    window_ = window.get();
    EXPECT_TRUE(table_->insert(std::move(window)).ok());
  }
  fake::FakePlatform platform_;
  std::shared_ptr<WindowTable> table_;
  fake::FakeWindow* window_;
};

TEST_F(WindowTableTest, LabelsAreUnique) {
  const Status second = table_->insert(std::make_unique<fake::FakeWindow>("main", fake::WindowState{}));
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().message, "a window with label `main` already exists");
}

TEST_F(WindowTableTest, ScriptsFromOtherThreadsRunOnTheMainThreadInPostingOrder) {
  std::thread([&] {
    const Url site = *Url::parse("https://app.example/");
    table_->runScript("main", PageScript::forSite(site, "one"));
    table_->runScript("main", PageScript::forSite(site, "two"));
    table_->runScript("gone", PageScript::forSite(site, "lost"));
  }).join();
  EXPECT_TRUE(window_->scripts().empty());
  platform_.runPending();
  EXPECT_EQ(window_->scripts(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(WindowTableTest, QueriesFromATaskAreAnsweredByTheMainThread) {
  auto answer = std::async(std::launch::async, [&] {
    return table_->onMainThread<std::string>([this](WindowTable& table) -> Result<std::string> {
      EXPECT_TRUE(platform_.isMainThread());
      return table.find("main")->label();
    });
  });
  fake::spinUntil([&] { return answer.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready; },
                  [&] { platform_.runPending(); }, "the query from the task was never answered");
  auto result = answer.get();
  ASSERT_TRUE(result.ok());
  EXPECT_EQ(result.value(), "main");
}

TEST_F(WindowTableTest, QueriesFailInsteadOfWaitingWhenTheLoopHasStopped) {
  platform_.stopLoop();
  auto result = std::async(std::launch::async, [&] {
                  return table_->onMainThread<int>([](WindowTable&) -> Result<int> { return 1; });
                }).get();
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "the event loop has stopped");
}

TEST_F(WindowTableTest, QueuedQueryFailsWhenTheLoopStopsBeforeServingIt) {
  auto late = std::async(std::launch::async, [&] {
    return table_->onMainThread<int>([](WindowTable&) -> Result<int> { return 2; });
  });
  fake::spinUntil([&] { return platform_.pendingCount() != 0; }, "the query posted no main-thread step");
  platform_.stopLoop();
  auto dropped = late.get();
  ASSERT_FALSE(dropped.ok());
  EXPECT_EQ(dropped.error().message, "the event loop has stopped");
}

}  // namespace
}  // namespace qovin
