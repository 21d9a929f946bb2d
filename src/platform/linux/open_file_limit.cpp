/*
 * Raises the soft descriptor limit to the hard one, reports the soft limit, and paces waits when
 * descriptors run out. DescriptorWaits keeps one 64-bit state. Bits 0–15 count tasks, bits 16–31
 * count waiting tasks, and the top 32 bits are what in_vain compares with the caller's earlier
 * reading. A check counts as vain when every task waits, and kVainChecks vain checks in a row end
 * the wait.
 */
#include "platform/open_file_limit.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <limits>

namespace pairloom::platform {

void raise_open_file_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
  limit.rlim_cur = limit.rlim_max;
  (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

std::size_t open_file_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur > std::numeric_limits<std::size_t>::max()) {
    // A failed query, an unlimited limit or one beyond size_t counts as no limit.
    return std::numeric_limits<std::size_t>::max();
  }
  return static_cast<std::size_t>(limit.rlim_cur);
}

bool is_out_of_descriptors(int error) {
  return error == EMFILE || error == ENFILE;
}

std::chrono::milliseconds descriptor_wait(unsigned tries) {
  // Tries 0 to 5 wait 1, 2, 4, 8, 16 and 32 ms; from try 6 on, 64 is capped at 50 ms.
  return std::chrono::milliseconds(std::min(1u << std::min(tries, 6u), 50u));
}

namespace {

// Checks in a row, near a second of waiting: a descriptor closed elsewhere in the process
// meanwhile is still taken.
constexpr unsigned kVainChecks = 20;

}  // namespace

bool DescriptorWaits::in_vain(std::uint64_t before, unsigned& vain) const {
  const std::uint64_t state = state_.load();
  const std::uint64_t tasks = state & 0xffff;
  const std::uint64_t waiting = (state >> 16) & 0xffff;
  if ((state >> 32) != before || waiting < tasks) {
    vain = 0;
    return false;
  }
  return ++vain >= kVainChecks;
}

bool DescriptorWaits::others_in_vain(unsigned& vain) const {
  const std::uint64_t state = state_.load();
  const std::uint64_t tasks = state & 0xffff;
  const std::uint64_t waiting = (state >> 16) & 0xffff;
  // The caller counts itself as waiting: with 3 tasks and 2 waiting, 2 + 1 is not below 3, so this
  // check counts as vain.
  if (waiting + 1 < tasks) {
    vain = 0;
    return false;
  }
  return ++vain >= kVainChecks;
}

}  // namespace pairloom::platform
