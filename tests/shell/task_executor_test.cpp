#include "shell/task_executor.hpp"

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

#include <gtest/gtest.h>

#include "shell/headless_application.hpp"

namespace pairloom::shell {
namespace {

// A task command holds the application while it answers; when the page's side lets go
// first, the application, and with it the executor, ends on the task's own thread.
TEST(TaskExecutor, CanBeEndedFromOneOfItsOwnTasks) {
  auto app = std::make_shared<HeadlessApplication>(2, nullptr);
  // Shared: the task may still be inside set_value() when the test's wait returns.
  auto released = std::make_shared<std::promise<void>>();
  auto ended = std::make_shared<std::promise<void>>();
  auto ended_future = ended->get_future();
  auto handle = app;
  app->tasks().spawn([held = std::move(handle), released, ended]() mutable {
    released->get_future().wait();
    held.reset();
    ended->set_value();
  });
  app.reset();
  released->set_value();
  EXPECT_EQ(ended_future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(TaskExecutor, JoinWaitsForTasksAndTheTasksTheySpawn) {
  std::atomic<int> done = 0;
  TaskExecutor tasks(2);
  tasks.spawn([&] {
    tasks.spawn_after(std::chrono::milliseconds(20), [&] { ++done; });
    ++done;
  });
  tasks.join();
  EXPECT_EQ(done, 2);
}

}  // namespace
}  // namespace pairloom::shell
