// BatchChannel: an unbounded channel with many senders and one receiver.
//
//   auto [sender, receiver] = make_batch_channel<Batch>();
//   // every worker sends through its own copy of `sender`; sending never blocks
//   while (auto batch = receiver.receive()) { ... }  // ends once every sender is gone
//
// The stream ends when every sender, the first one and all its copies, has been released
// and nothing is left to receive. Once the receiver is gone, sends fail.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace pairloom::engine {

namespace channel_detail {

template <class T>
struct Shared {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<T> queue;
  std::size_t senders = 1;
  bool receiving = true;
};

}  // namespace channel_detail

template <class T>
class BatchSender {
 public:
  explicit BatchSender(std::shared_ptr<channel_detail::Shared<T>> shared)
      : shared_(std::move(shared)) {}
  ~BatchSender() { release(); }

  // A copy is one more sender.
  BatchSender(const BatchSender& other) : shared_(other.shared_) {
    if (shared_) {
      std::lock_guard lock(shared_->mutex);
      ++shared_->senders;
    }
  }
  BatchSender& operator=(const BatchSender& other) {
    if (this != &other) *this = BatchSender(other);
    return *this;
  }
  BatchSender(BatchSender&& other) noexcept : shared_(std::move(other.shared_)) {}
  BatchSender& operator=(BatchSender&& other) noexcept {
    if (this != &other) {
      release();
      shared_ = std::move(other.shared_);
    }
    return *this;
  }

  // False when the receiver is gone; the value is then dropped.
  bool send(T value) {
    if (!shared_) return false;
    {
      std::lock_guard lock(shared_->mutex);
      if (!shared_->receiving) return false;
      shared_->queue.push_back(std::move(value));
    }
    shared_->arrived.notify_one();
    return true;
  }

  // Gives up this sender now rather than at destruction.
  void release() {
    if (!shared_) return;
    bool last;
    {
      std::lock_guard lock(shared_->mutex);
      last = --shared_->senders == 0;
    }
    if (last) shared_->arrived.notify_one();
    shared_.reset();
  }

 private:
  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
class BatchReceiver {
 public:
  explicit BatchReceiver(std::shared_ptr<channel_detail::Shared<T>> shared)
      : shared_(std::move(shared)) {}
  ~BatchReceiver() { close(); }
  BatchReceiver(BatchReceiver&&) noexcept = default;
  BatchReceiver& operator=(BatchReceiver&& other) noexcept {
    if (this != &other) {
      close();
      shared_ = std::move(other.shared_);
    }
    return *this;
  }
  BatchReceiver(const BatchReceiver&) = delete;
  BatchReceiver& operator=(const BatchReceiver&) = delete;

  // Blocks for the next value; nothing once every sender is gone and the queue is empty.
  std::optional<T> receive() {
    if (!shared_) return std::nullopt;
    std::unique_lock lock(shared_->mutex);
    shared_->arrived.wait(lock, [&] { return !shared_->queue.empty() || shared_->senders == 0; });
    if (shared_->queue.empty()) return std::nullopt;
    T value = std::move(shared_->queue.front());
    shared_->queue.pop_front();
    return value;
  }

 private:
  // Later sends fail; what is still queued is dropped.
  void close() {
    if (!shared_) return;
    std::deque<T> dropped;
    {
      std::lock_guard lock(shared_->mutex);
      shared_->receiving = false;
      dropped.swap(shared_->queue);
    }
    shared_.reset();
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

template <class T>
std::pair<BatchSender<T>, BatchReceiver<T>> make_batch_channel() {
  auto shared = std::make_shared<channel_detail::Shared<T>>();
  return {BatchSender<T>(shared), BatchReceiver<T>(std::move(shared))};
}

}  // namespace pairloom::engine
