// ProgressTicker: calls a function every period on a thread of its own until it is
// destroyed, so that a long job reports itself while its own threads wait on a disk, sort
// or walk a folder of a million names.
//
//   ProgressTicker ticker(std::chrono::milliseconds(250), [&] { report(); });
//   ... the job; after a report of its own:  ticker.postpone();
//
// The first call comes one period after the start. A thread that cannot be started gives
// no calls; the job goes on without them.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace pairloom::engine {

class ProgressTicker {
 public:
  ProgressTicker(std::chrono::milliseconds period, std::function<void()> tick);
  // Returns once no call runs, and none follows.
  ~ProgressTicker();
  ProgressTicker(const ProgressTicker&) = delete;
  ProgressTicker& operator=(const ProgressTicker&) = delete;

  // The next call comes a whole period from now: the job has just told everything itself.
  void postpone();

 private:
  using Clock = std::chrono::steady_clock;

  void run();

  const std::chrono::milliseconds period_;
  const std::function<void()> tick_;
  std::mutex mutex_;
  std::condition_variable woken_;
  Clock::time_point next_;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once everything it reads is set
};

}  // namespace pairloom::engine
