// Built without the thread sanitizer's instrumentation: oneTBB itself is not instrumented,
// so the sanitizer cannot see how the pool hands work from one thread to another. The
// hand-offs below tell it instead, when it is there.
#include "engine/work_pool.hpp"

#include <algorithm>
#include <memory>

#include <sanitizer/tsan_interface.h>
#include <tbb/blocked_range.h>
#include <tbb/global_control.h>
#include <tbb/info.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_sort.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#pragma weak __tsan_acquire
#pragma weak __tsan_release

namespace pairloom::engine {
namespace {

// What `from` did before handing over happens before what `to` does after taking over.
void hand_over(void* address) {
  if (&__tsan_release != nullptr) __tsan_release(address);
}
void take_over(void* address) {
  if (&__tsan_acquire != nullptr) __tsan_acquire(address);
}

// Work reaches the pool from threads that never join it (a scan thread, the executor), so
// no slot is kept for such a thread, and the pool may run a worker on every core.
tbb::task_arena& process_pool() {
  static const int cores = tbb::info::default_concurrency();
  static tbb::global_control workers(tbb::global_control::max_allowed_parallelism, cores + 1);
  static tbb::task_arena pool(cores, 0);
  return pool;
}

}  // namespace

// Under the thread sanitizer: what oneTBB does inside itself with the C library (its
// memory, its thread start-up) is not this program's to judge.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_suppressions() {
  return "called_from_lib:libtbb.so\n";
}

std::size_t pool_concurrency() {
  return static_cast<std::size_t>(std::max(1, process_pool().max_concurrency()));
}

void warm_up_pool() {
  process_pool().enqueue([] {});
}

void spawn_pool_job(Task job) {
  // The pool keeps its task constant, so the job travels in a holder it can still run.
  auto holder = std::make_shared<Task>(std::move(job));
  hand_over(holder.get());
  process_pool().enqueue([holder] {
    take_over(holder.get());
    (*holder)();
    // The job's values go now, on the thread that ran it.
    *holder = Task();
  });
}

void run_in_parts(std::size_t parts, const std::function<void(std::size_t)>& body) {
  int finished = 0;
  hand_over(const_cast<std::function<void(std::size_t)>*>(&body));
  tbb::parallel_for(
      tbb::blocked_range<std::size_t>(0, parts, 1),
      [&](const tbb::blocked_range<std::size_t>& range) {
        take_over(const_cast<std::function<void(std::size_t)>*>(&body));
        for (std::size_t part = range.begin(); part != range.end(); ++part) body(part);
        hand_over(&finished);
      },
      tbb::simple_partitioner());
  take_over(&finished);
}

void sort_in_parallel(std::span<std::pair<std::uint64_t, std::uint32_t>> items) {
  hand_over(items.data());
  process_pool().execute([&] {
    take_over(items.data());
    tbb::parallel_sort(items.begin(), items.end());
    hand_over(items.data());
  });
  take_over(items.data());
}

}  // namespace pairloom::engine
