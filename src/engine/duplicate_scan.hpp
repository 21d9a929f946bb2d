// The duplicate scan: its start (the body of advanced_scan once the arguments are decoded)
// and the scan thread.
//
// start_duplicate_scan resets the result store, clears the cancel request, gives the scan
// the next generation and starts run_duplicate_scan on a detached thread. The thread
//   1. walks the tree without the excluded folders and the trash folders below the root, and
//      gathers the regular, non-empty files that pass the type filter by size;
//   2. hands every size shared by two or more files to one job on the process-wide pool;
//   3. merges each batch of groups the job sends into the store, emitting scan_progress
//      that says groups changed when more than 250 ms have passed since the last such one
//      (or since the hand-off);
//   4. sorts the groups by wasted size, largest first, and emits scan_complete.
// Throughout, scan_progress also tells what the scan has done (files found, files compared,
// bytes read): once at the start, whenever 250 ms went by without a report, and once more
// with the final counts just before scan_complete. Only those after merged batches say that
// groups changed.
//
// Stopping: a cancel request seen during the walk ends the thread with no further event;
// one seen when a batch arrives drops that batch and goes on with step 4, reporting no more
// counts. A scan whose generation is
// no longer the store's (a newer scan has started) stops at its next check, wherever it
// is, and nothing of it reaches the store or the page after the newer scan began.
//
// Failing: a scan that can get no descriptor while it holds none it would let go (the walk
// or the comparison, under a hard limit of a few open files) ends at once with
// scan_complete and the payload {"error": text}; what it confirmed before stays in the store.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scan_mode.hpp"
#include "engine/scan_results.hpp"
#include "platform/result.hpp"
#include "platform/task.hpp"

namespace pairloom::engine {

// The arguments of advanced_scan, as the page sent them, the mode decoded.
struct ScanArguments {
  std::string path;
  ScanMode mode = ScanMode::deep;
  std::vector<std::string> exclusions;
  std::vector<std::string> fileTypes;
};

// Where the scan's events go: scan_progress and scan_complete with their JSON payloads.
using EventSink = std::function<void(std::string_view event, std::string_view payload_json)>;

// What a scan works on, handed in by its caller: the result store, the cancel request and
// where its events go.
struct ScanContext {
  std::shared_ptr<ScannerState> state;
  std::shared_ptr<CancelFlag> cancel;
  EventSink emit;
};

// Everything one scan thread owns.
struct ScanRequest {
  ScanContext context;
  ScanArguments arguments;
  std::uint64_t generation = 0;
};

using ScanClock = std::function<std::chrono::steady_clock::time_point()>;

// Starts a task on an operating-system thread of its own, nobody waiting for it.
using ThreadStarter = std::function<Result<void>(Task)>;

Result<void> start_detached_thread(Task task);

struct ScanOptions {
  ScanClock clock = [] { return std::chrono::steady_clock::now(); };
  ThreadStarter start_thread = start_detached_thread;
};

// The 250 ms rule: progress is due once more than 250 whole milliseconds have passed since
// the clock was last set.
class ProgressThrottle {
 public:
  explicit ProgressThrottle(std::chrono::steady_clock::time_point start) : last_(start) {}

  bool due(std::chrono::steady_clock::time_point now) const;
  void restart(std::chrono::steady_clock::time_point now) { last_ = now; }

 private:
  std::chrono::steady_clock::time_point last_;
};

// The order of a finished scan: largest total_wasted_size first; equal sizes keep the order
// in which they were merged.
void sort_groups_by_waste(std::vector<StoredGroup>& groups);

// A failure is the system's text for a thread that could not be started; the store has
// then been reset already.
Result<void> start_duplicate_scan(ScanContext context, ScanArguments arguments,
                                  const ScanOptions& options = {});

// The scan thread's body.
void run_duplicate_scan(ScanRequest request, const ScanClock& clock);

}  // namespace pairloom::engine
