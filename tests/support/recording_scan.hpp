// ScanRecorder: the scan's state, handed to the engine with an event sink that records
// every event the scan emits.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/duplicate_scan.hpp"
#include "engine/scan_results.hpp"
#include "results_builder.hpp"

namespace pairloom::testing {

class ScanRecorder {
 public:
  // What a scan is handed: this recorder's state, and a sink that records into it. The sink
  // keeps the record alive, as a scan on a thread of its own may emit its last event while
  // the test ends.
  engine::ScanContext context() const {
    return {scanner_, cancel_, [log = log_](std::string_view event, std::string_view payload) {
              log->record(event, payload);
            }};
  }

  std::vector<std::string> events() const {
    std::lock_guard lock(log_->mutex);
    return log_->events;
  }
  std::vector<std::string> payloads() const {
    std::lock_guard lock(log_->mutex);
    return log_->payloads;
  }

  // Waits until `event` has been emitted; false after the timeout.
  bool wait_for(std::string_view event,
                std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    std::unique_lock lock(log_->mutex);
    return log_->changed.wait_for(lock, timeout, [&] {
      for (const auto& seen : log_->events) {
        if (seen == event) return true;
      }
      return false;
    });
  }

  engine::ScannerState& scanner() { return *scanner_; }
  engine::CancelFlag& cancel() { return *cancel_; }

  std::vector<engine::DuplicateGroup> groups() {
    std::lock_guard lock(scanner_->mutex);
    if (!scanner_->results) return {};
    return records_of(*scanner_->results);
  }

  std::vector<GroupRecord> group_records() {
    std::lock_guard lock(scanner_->mutex);
    if (!scanner_->results) return {};
    return group_records_of(*scanner_->results);
  }

  bool has_results() {
    std::lock_guard lock(scanner_->mutex);
    return scanner_->results.has_value();
  }

 private:
  struct Log {
    void record(std::string_view event, std::string_view payload) {
      {
        std::lock_guard lock(mutex);
        events.emplace_back(event);
        payloads.emplace_back(payload);
      }
      changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    std::vector<std::string> payloads;
  };

  std::shared_ptr<engine::ScannerState> scanner_ = std::make_shared<engine::ScannerState>();
  std::shared_ptr<engine::CancelFlag> cancel_ = std::make_shared<engine::CancelFlag>();
  std::shared_ptr<Log> log_ = std::make_shared<Log>();
};

}  // namespace pairloom::testing
