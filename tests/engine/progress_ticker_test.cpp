#include "engine/progress_ticker.hpp"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace pairloom::engine {
namespace {

using std::chrono::milliseconds;

TEST(ProgressTickerTest, CallsAgainAndAgainUntilDestroyedAndNeverAfter) {
  std::atomic<int> calls{0};
  {
    ProgressTicker ticker(milliseconds(1), [&] { ++calls; });
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (calls.load() < 3 && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(milliseconds(1));
    }
    ASSERT_GE(calls.load(), 3);
  }
  const int at_end = calls.load();
  std::this_thread::sleep_for(milliseconds(20));
  EXPECT_EQ(calls.load(), at_end);
}

TEST(ProgressTickerTest, StopsAtOnceWithoutCallingOrWaitingOutItsPeriod) {
  std::atomic<int> calls{0};
  {
    ProgressTicker ticker(std::chrono::hours(1), [&] { ++calls; });
  }
  EXPECT_EQ(calls.load(), 0);
}

}  // namespace
}  // namespace pairloom::engine
