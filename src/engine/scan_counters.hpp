// ScanCounters: what a scan has done so far, for its progress reports. The walk and the
// workers add to them as they go, cheaply (one relaxed store per file in the walk, one add
// per unit of work in the confirmation); the reports read them at any time.
#pragma once

#include <atomic>
#include <cstdint>

namespace pairloom::engine {

struct ScanCounters {
  // Regular files the walk has met, of any size and type.
  std::atomic<std::uint64_t> files_found{0};
  // Files whose content the confirmation has begun to compare: each counts once, when its
  // first part has been read.
  std::atomic<std::uint64_t> files_compared{0};
  // Bytes of content the confirmation has read and compared.
  std::atomic<std::uint64_t> bytes_read{0};
};

}  // namespace pairloom::engine
