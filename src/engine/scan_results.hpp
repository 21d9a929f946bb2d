// The result store of the latest duplicate scan: the groups, the lock around them, and the
// cancel request shared by the scan thread and its workers.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace pairloom::engine {

// One set of files with identical content. Field order is the key order of its JSON form.
struct DuplicateGroup {
  std::string hash_or_name;
  std::uint64_t file_size = 0;
  std::uint64_t total_wasted_size = 0;  // file_size x (files - 1)
  std::string sizeStr;                  // format_size of total_wasted_size
  std::vector<std::string> files;       // the first is the copy kept by default

  bool operator==(const DuplicateGroup&) const = default;
};

struct ScanResults {
  std::vector<DuplicateGroup> groups;
};

// Managed state. Hold `mutex` only for short reads and edits: never during file
// operations, waits or events.
struct ScannerState {
  std::mutex mutex;
  std::optional<ScanResults> results;  // empty until the first scan starts

  // The scan that owns `results` and the scan events: each scan start takes the next
  // number. It changes only while both `events_mutex` and `mutex` are held, so a scan that
  // finds its own number under either lock may merge (under `mutex`) or emit (under
  // `events_mutex`) before any later scan starts; a plain load serves for quick checks.
  std::atomic<std::uint64_t> generation{0};
  // Held by a scan while it emits, and by a scan start; taken before `mutex`, never after.
  std::mutex events_mutex;
};

// Managed state: set by cancel_scan, cleared when a scan starts, polled by the scan.
struct CancelFlag {
  std::atomic<bool> value{false};
};

// Totals over the groups that pass a filter: the reply of get_scan_summary.
struct ScanSummary {
  std::uint64_t totalWastedBytes = 0;
  std::string totalWastedStr;
  std::uint64_t totalGroups = 0;

  bool operator==(const ScanSummary&) const = default;
};

}  // namespace pairloom::engine
