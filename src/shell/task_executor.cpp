#include "shell/task_executor.hpp"

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/thread_pool.hpp>

namespace pairloom::shell {

struct TaskExecutor::Pool {
  explicit Pool(std::size_t threads) : pool(threads) {}
  asio::thread_pool pool;
};

TaskExecutor::TaskExecutor(std::size_t threads)
    : pool_(std::make_unique<Pool>(threads == 0 ? 1 : threads)) {}

TaskExecutor::~TaskExecutor() {
  pool_->pool.join();
}

void TaskExecutor::spawn(Task task) {
  asio::post(pool_->pool, [task = std::move(task)]() mutable { task(); });
}

void TaskExecutor::spawn_after(std::chrono::steady_clock::duration delay, Task task) {
  auto timer = std::make_shared<asio::steady_timer>(pool_->pool, delay);
  timer->async_wait([timer, task = std::move(task)](const std::error_code& error) mutable {
    if (!error) task();
  });
}

void TaskExecutor::join() {
  pool_->pool.join();
}

}  // namespace pairloom::shell
