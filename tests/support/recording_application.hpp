// RecordingApplication: a window-less application with the scan's managed state that
// records every event it is asked to emit.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scan_results.hpp"
#include "shell/application.hpp"

namespace pairloom::testing {

// Tests use it where a real application would emit to its page. It keeps every emitted event and
// payload in order, and lets a test block until a given event arrives.
class RecordingApplication : public shell::Application {
 public:
  RecordingApplication() : shell::Application(1) {
    // Registers the same two shared objects that scanner() and cancel() later dereference, so code
    // that looks them up in the state acts on what the test inspects.
    state().manage(scanner_);
    state().manage(cancel_);
  }

  // Records under the lock, then notifies after the lock is released, so a waiter wakes and finds
  // the event already stored. It always reports success.
  Result<void> emit(std::string_view event, std::string_view payload_json) override {
    {
      std::lock_guard lock(mutex_);
      events_.emplace_back(event);
      payloads_.emplace_back(payload_json);
    }
    changed_.notify_all();
    return {};
  }

  // There are no windows, so any label gets null.
  std::shared_ptr<shell::Window> get_window(std::string_view) override { return nullptr; }

  // Returns a copy taken under the lock, so the caller gets a snapshot that later emits leave
  // unchanged.
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  std::vector<std::string> payloads() const {
    std::lock_guard lock(mutex_);
    return payloads_;
  }

  // Waits until `event` has been emitted; false after the timeout.
  bool wait_for(std::string_view event,
                std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    std::unique_lock lock(mutex_);
    // The predicate scans the whole list, so an event emitted before the wait began also counts,
    // and spurious wakeups do no harm.
    return changed_.wait_for(lock, timeout, [&] {
      for (const auto& seen : events_) {
        if (seen == event) return true;
      }
      return false;
    });
  }

  engine::ScannerState& scanner() { return *scanner_; }
  engine::CancelFlag& cancel() { return *cancel_; }

  // Locks the scanner's own mutex, not mutex_. The result is empty when no scan has stored results
  // yet.
  std::vector<engine::DuplicateGroup> groups() {
    auto& scanner_state = scanner();
    std::lock_guard lock(scanner_state.mutex);
    if (!scanner_state.results) return {};
    return scanner_state.results->records();
  }

  bool has_results() {
    auto& scanner_state = scanner();
    std::lock_guard lock(scanner_state.mutex);
    return scanner_state.results.has_value();
  }

 private:
  std::shared_ptr<engine::ScannerState> scanner_ = std::make_shared<engine::ScannerState>();
  std::shared_ptr<engine::CancelFlag> cancel_ = std::make_shared<engine::CancelFlag>();
  // Mutable so that the const accessors can lock it.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
  std::vector<std::string> payloads_;
};

}  // namespace pairloom::testing
