// Task: a move-only callable with no arguments, so that work holding move-only values
// (an invocation with its responder, a scan request) can be handed to another thread. The
// shell's executor and the engine's threads and pool both take it.
#pragma once

#include <memory>
#include <type_traits>
#include <utility>

namespace pairloom {

class Task {
 public:
  Task() = default;

  template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Task>>>
  Task(F&& function) : body_(std::make_unique<Body<std::decay_t<F>>>(std::forward<F>(function))) {}

  Task(Task&&) noexcept = default;
  Task& operator=(Task&&) noexcept = default;

  explicit operator bool() const { return body_ != nullptr; }
  void operator()() { body_->run(); }

 private:
  struct Base {
    virtual ~Base() = default;
    virtual void run() = 0;
  };
  template <class F>
  struct Body final : Base {
    explicit Body(F&& f) : function(std::move(f)) {}
    explicit Body(const F& f) : function(f) {}
    void run() override { function(); }
    F function;
  };
  std::unique_ptr<Base> body_;
};

}  // namespace pairloom
