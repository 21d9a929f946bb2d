/*
 * Tests the channel from make_batch_channel. Sender copies each keep the stream open. The receiver
 * yields values in the order they were sent, then nullopt once every sender is released or
 * destroyed. Send returns false after the receiver is gone.
 */
#include "engine/batch_channel.hpp"

#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace pairloom::engine {
namespace {

TEST(BatchChannelTest, DeliversInOrderThenEndsOnceEverySenderIsReleased) {
  auto [sender, receiver] = make_batch_channel<int>();
  std::optional<BatchSender<int>> copy(sender);
  EXPECT_TRUE(sender.send(1));
  EXPECT_TRUE(copy->send(2));
  sender.release();
  EXPECT_EQ(receiver.receive(), 1);
  EXPECT_EQ(receiver.receive(), 2);

  // The copy still holds the stream open.
  std::thread late([&] {
    copy->send(3);
    copy.reset();
  });
  // The receive blocks until the thread sends 3; the nullopt that follows needs copy.reset(),
  // which drops the last sender.
  EXPECT_EQ(receiver.receive(), 3);
  EXPECT_EQ(receiver.receive(), std::nullopt);
  late.join();
}

TEST(BatchChannelTest, SendingFailsOnceTheReceiverIsGone) {
  auto [sender, receiver] = make_batch_channel<int>();
  { auto gone = std::move(receiver); }
  EXPECT_FALSE(sender.send(1));
}

TEST(BatchChannelTest, ManySendersOnManyThreadsLoseNothing) {
  auto [sender, receiver] = make_batch_channel<int>();
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    // Each thread captures its own copy of the sender by value.
    threads.emplace_back([own = sender, t]() mutable {
      for (int i = 0; i < 1000; ++i) own.send(t * 1000 + i);
    });
  }
  // After this release the threads' copies are the only senders, so the receive loop ends only
  // after all eight threads have finished sending.
  sender.release();
  std::vector<int> seen;
  while (auto value = receiver.receive()) seen.push_back(*value);
  for (auto& thread : threads) thread.join();
  // Sorted because the threads interleave; seeing 0..7999 exactly once each shows nothing was lost
  // or sent twice.
  std::sort(seen.begin(), seen.end());
  ASSERT_EQ(seen.size(), 8000u);
  for (int i = 0; i < 8000; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
}

}  // namespace
}  // namespace pairloom::engine
