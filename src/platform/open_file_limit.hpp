// How many files the process may hold open. A scan holds folders and files open on many
// threads at once; a low soft limit (1,024 or less is common) must slow it down, never make
// it leave files out. Only a limit too low for the scan to go on at all ends it, with an
// error (DescriptorWaits).
//
//   raise_open_file_limit();  // once, at start
//   if (is_out_of_descriptors(errno)) { /* wait for one, then try again */ }
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>

namespace pairloom::platform {

// Raises the soft limit on open files to the hard limit, as common tools do at start. A
// failure leaves the limit as it was.
void raise_open_file_limit();

// The soft limit in force now; a very large number where there is none.
std::size_t open_file_limit();

// Whether an errno value says that the process or the system has no descriptor to spare:
// nothing is wrong with the file, and it opens once another is closed.
bool is_out_of_descriptors(int error);

// How long to wait before the next try after `tries` failed ones: short at first, never
// more than a twentieth of a second, so that a freed descriptor is taken soon.
std::chrono::milliseconds descriptor_wait(unsigned tries);

// Tells a task of a group (the walk's readers, the workers of a confirmation) when waiting
// for a descriptor is in vain: every task of the group that may hold one is waiting for one,
// and none let any go since the failed try, so nothing of the group will ever close one.
// Descriptors are then lacking for good, as under a hard limit of a few files; the task stops
// waiting rather than hang. A short run of such checks in a row is asked for, so that a
// descriptor closed elsewhere in the process meanwhile is still taken.
//
//   group.begin_task();
//   for (unsigned tries = 0, vain = 0;; ++tries) {
//     const auto before = group.releases();
//     if (open(...)) break;
//     if (tries == 0) group.begin_wait();
//     if (group.in_vain(before, vain)) { /* give up */ }
//     sleep_for(descriptor_wait(tries));
//   }
//   group.end_wait();  // when it waited
//   group.end_task();  // after letting go of every descriptor the task held
class DescriptorWaits {
 public:
  void begin_task() { state_.fetch_add(kTask); }
  void end_task() { state_.fetch_add(kRelease - kTask); }
  // A task that begins to wait may have let descriptors go before.
  void begin_wait() { state_.fetch_add(kRelease + kWaiting); }
  void end_wait() { state_.fetch_sub(kWaiting); }

  std::uint64_t releases() const { return state_.load() >> 32; }

  // After a failed try begun when releases() gave `before`; `vain` counts such checks in a
  // row. True once waiting is in vain.
  bool in_vain(std::uint64_t before, unsigned& vain) const;
  // For a task that holds part of what it needs and cannot have the rest at once, checked
  // between waits: true once every other task at work waited on that many checks in a row.
  bool others_in_vain(unsigned& vain) const;

 private:
  static constexpr std::uint64_t kTask = 1;
  static constexpr std::uint64_t kWaiting = std::uint64_t{1} << 16;
  static constexpr std::uint64_t kRelease = std::uint64_t{1} << 32;

  // Releases in the high half, then tasks waiting, then tasks under way.
  std::atomic<std::uint64_t> state_ = 0;
};

// How many waits a caller that has no stop of its own makes before it gives up and reports
// the want of descriptors: about ten seconds.
inline constexpr unsigned kMostDescriptorWaits = 200;

}  // namespace pairloom::platform
