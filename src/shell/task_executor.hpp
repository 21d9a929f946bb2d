// TaskExecutor: the shell's asynchronous task executor, a pool of threads with a steady
// timer. Task commands and the splash hand-off run here so that the window event loop is
// never blocked.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

#include "platform/task.hpp"

namespace pairloom::shell {

class TaskExecutor {
 public:
  // Throws std::system_error when a thread cannot be created; none is left running then.
  // A positive niceness lets the threads, and those their tasks start, give way to others.
  explicit TaskExecutor(std::size_t threads, int niceness = 0);
  ~TaskExecutor();
  TaskExecutor(const TaskExecutor&) = delete;
  TaskExecutor& operator=(const TaskExecutor&) = delete;

  // Runs the task on one of the pool's threads; the caller keeps no handle.
  void spawn(Task task);

  // Runs the task once the delay has passed. No thread is blocked while waiting.
  void spawn_after(std::chrono::steady_clock::duration delay, Task task);

  // Waits until every task spawned so far (and every task those spawn) has finished. Called
  // from one of the executor's own tasks, it cannot wait for that task: it returns at once.
  void join();

 private:
  struct Pool;
  std::shared_ptr<Pool> pool_;
};

}  // namespace pairloom::shell
