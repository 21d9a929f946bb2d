/*
 * Runs a function on a new thread with a chosen stack size and name, and blocks until it ends.
 * ThreadAttributes wraps pthread attributes and destroys them only if init succeeded. thread_main
 * names the thread, then runs the body. Because the caller joins before returning, the ThreadStart
 * on its stack outlives the thread.
 */
#include "platform/stack_thread.hpp"

#include <pthread.h>

#include <string>

#include "platform/os_error.hpp"

namespace pairloom {
namespace {

struct ThreadStart {
  std::function<void()> body;
  std::string name;
};

void* thread_main(void* argument) {
  auto* start = static_cast<ThreadStart*>(argument);
  // Linux keeps at most 15 characters of a thread name.
  pthread_setname_np(pthread_self(), start->name.substr(0, 15).c_str());
  start->body();
  return nullptr;
}

class ThreadAttributes {
 public:
  ThreadAttributes() : error_(pthread_attr_init(&attributes_)) {}
  ~ThreadAttributes() {
    if (error_ == 0) pthread_attr_destroy(&attributes_);
  }
  ThreadAttributes(const ThreadAttributes&) = delete;
  ThreadAttributes& operator=(const ThreadAttributes&) = delete;

  int error() const { return error_; }
  pthread_attr_t* get() { return &attributes_; }

 private:
  pthread_attr_t attributes_{};
  int error_;
};

}  // namespace

Result<void> run_on_thread_with_stack(std::size_t stack_bytes, std::string_view name,
                                      std::function<void()> body) {
  ThreadAttributes attributes;
  if (attributes.error() != 0) return os_failure(attributes.error());
  // A size below PTHREAD_STACK_MIN is refused here with EINVAL.
  if (int error = pthread_attr_setstacksize(attributes.get(), stack_bytes); error != 0) {
    return os_failure(error);
  }
  ThreadStart start{std::move(body), std::string(name)};
  pthread_t thread;
  if (int error = pthread_create(&thread, attributes.get(), thread_main, &start); error != 0) {
    return os_failure(error);
  }
  // Success means only that the thread was created and joined; nothing from the body is returned.
  pthread_join(thread, nullptr);
  return {};
}

}  // namespace pairloom
