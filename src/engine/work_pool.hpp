// The process-wide work-stealing pool (oneTBB), behind two calls: one job that nobody
// waits for, and a loop over parts that returns when every part is done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>

#include "platform/task.hpp"

namespace pairloom::engine {

// How many threads the pool runs work on at once.
std::size_t pool_concurrency();

// Has the pool start its threads now, so that work handed to it soon finds them running.
void warm_up_pool();

// Runs `job` once on one of the pool's threads and returns at once.
void spawn_pool_job(Task job);

// Runs body(part) for every part in [0, parts), each part on whichever pool thread is idle;
// returns when all are done. Called from a pool job, the calling thread takes parts too.
void run_in_parts(std::size_t parts, const std::function<void(std::size_t)>& body);

// Sorts in ascending order on the pool's threads; returns when done. Pairs are unique where
// it is used, so the order is the same on every run.
void sort_in_parallel(std::span<std::pair<std::uint64_t, std::uint32_t>> items);

}  // namespace pairloom::engine
