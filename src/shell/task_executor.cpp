#include "shell/task_executor.hpp"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

namespace pairloom::shell {

// Our own threads around one io_context, rather than asio's thread_pool: a pool whose
// constructor fails part way waits forever for the threads it did start.
struct TaskExecutor::Pool {
  asio::io_context context;
  asio::executor_work_guard<asio::io_context::executor_type> work{context.get_executor()};
  std::vector<std::thread> threads;
};

TaskExecutor::TaskExecutor(std::size_t threads, int niceness) : pool_(std::make_shared<Pool>()) {
  const std::size_t count = threads == 0 ? 1 : threads;
  pool_->threads.reserve(count);
  try {
    for (std::size_t i = 0; i < count; ++i) {
      // Each thread keeps the pool alive until it leaves run(): see join().
      pool_->threads.emplace_back([pool = pool_, niceness] {
        // Linux keeps a niceness per thread, and the threads a task starts inherit it. Should
        // it fail, the work runs at the usual priority all the same.
        if (niceness != 0) static_cast<void>(setpriority(PRIO_PROCESS, 0, niceness));
        pool->context.run();
      });
    }
  } catch (const std::system_error& error) {
    pool_->context.stop();
    for (auto& thread : pool_->threads) thread.join();
    throw std::system_error(error.code(), "unable to create the task executor's threads");
  }
}

TaskExecutor::~TaskExecutor() {
  join();
}

void TaskExecutor::spawn(Task task) {
  asio::post(pool_->context, [task = std::move(task)]() mutable { task(); });
}

void TaskExecutor::spawn_after(std::chrono::steady_clock::duration delay, Task task) {
  auto timer = std::make_shared<asio::steady_timer>(pool_->context, delay);
  timer->async_wait([timer, task = std::move(task)](const std::error_code& error) mutable {
    if (!error) task();
  });
}

void TaskExecutor::join() {
  // Without the guard the threads leave run() once no task is queued or running.
  pool_->work.reset();
  const auto self = std::this_thread::get_id();
  const bool from_a_task = std::any_of(pool_->threads.begin(), pool_->threads.end(),
                                       [&](const std::thread& t) { return t.get_id() == self; });
  for (auto& thread : pool_->threads) {
    if (!thread.joinable()) continue;
    // A task that let go of the last handle to the application ends it from one of our own
    // threads: that task is still running, so waiting would never end. The threads end on
    // their own once the queue is empty, and the last one frees the pool.
    if (from_a_task) {
      thread.detach();
    } else {
      thread.join();
    }
  }
}

}  // namespace pairloom::shell
