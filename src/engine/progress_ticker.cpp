#include "engine/progress_ticker.hpp"

#include <system_error>
#include <utility>

namespace pairloom::engine {

ProgressTicker::ProgressTicker(std::chrono::milliseconds period, std::function<void()> tick)
    : period_(period), tick_(std::move(tick)), next_(Clock::now() + period) {
  try {
    thread_ = std::thread([this] { run(); });
  } catch (const std::system_error&) {
    // No thread, no calls: the job still runs and ends as before.
  }
}

ProgressTicker::~ProgressTicker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  woken_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void ProgressTicker::postpone() {
  std::lock_guard lock(mutex_);
  next_ = Clock::now() + period_;
}

void ProgressTicker::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    const Clock::time_point due = next_;
    if (woken_.wait_until(lock, due, [&] { return stopping_; })) return;
    // Postponed while it waited: the job reported meanwhile.
    if (Clock::now() < next_) continue;
    next_ = Clock::now() + period_;
    lock.unlock();
    tick_();
    lock.lock();
  }
}

}  // namespace pairloom::engine
