// ScanStopToken: what a scan and its workers poll to stop early: the user's cancel request,
// and whether a newer scan has taken over.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "engine/scan_results.hpp"

namespace pairloom::engine {

class ScanStopToken {
 public:
  // Stops on the cancel request alone.
  explicit ScanStopToken(std::shared_ptr<const CancelFlag> cancel) : cancel_(std::move(cancel)) {}

  // Also stops once `state` belongs to a scan other than `generation`.
  ScanStopToken(std::shared_ptr<const CancelFlag> cancel, std::shared_ptr<const ScannerState> state,
                std::uint64_t generation)
      : cancel_(std::move(cancel)), state_(std::move(state)), generation_(generation) {}

  bool cancelled() const { return cancel_->value.load(); }
  bool superseded() const { return state_ != nullptr && state_->generation.load() != generation_; }
  bool stop_requested() const { return cancelled() || superseded(); }

 private:
  std::shared_ptr<const CancelFlag> cancel_;
  std::shared_ptr<const ScannerState> state_;
  std::uint64_t generation_ = 0;
};

}  // namespace pairloom::engine
