// Duplicate confirmation: which files of one size are identical, by BLAKE3 digests of their
// content, and the pool job that confirms every size of a scan in parallel.
//
// Fast mode: files whose first read (up to 64 KiB) gives the same bytes form a group. Deep
// mode: the whole content is compared, 1 MiB range by 1 MiB range; a range is read only while
// the file still has a partner whose earlier ranges all matched. In both modes a file that cannot
// be opened or read takes no part.
//
// The files of one pass of a bucket may be read by several workers side by side; the pass's
// digests are compared once all are in, by the worker that read the last of them, exactly
// as one worker reading them in order would. A bucket leaves as at most one batch on the
// channel; nothing is gathered on the job's side.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/batch_channel.hpp"
#include "engine/scan_counters.hpp"
#include "engine/scan_mode.hpp"
#include "engine/scan_results.hpp"
#include "engine/scan_stop.hpp"
#include "engine/scanned_files.hpp"
#include "engine/size_buckets.hpp"

namespace pairloom::engine {

// The groups confirmed within one bucket; never empty when sent.
using Batch = std::vector<StoredGroup>;
using GroupSender = BatchSender<Batch>;
using GroupReceiver = BatchReceiver<Batch>;

inline constexpr std::uint64_t kFastPrefixBytes = 65536;
inline constexpr std::uint64_t kDeepChunkBytes = 1048576;

// What a job tells besides its groups, set before its stream ends: no file could be opened
// while every worker at work waited for a descriptor, so none would ever come (the process
// may keep too few files open); the job then ended early, as if stopped.
struct JobOutcome {
  std::atomic<int> out_of_descriptors = 0;  // the errno value of the last failed open, or 0
};

// The body of the pool job: confirms every bucket, spread over the pool's threads, each part
// sending through its own copy of `sender`; a bucket's groups, if any, leave as one batch,
// and a stop seen before a file or a pass ends the bucket with nothing sent. Every sender is
// released as soon as its part is done, which ends the receiver's stream after the last
// batch.
// `counters`, when given, learn the files and bytes compared as the work goes.
void hash_buckets_in_parallel(GroupSender sender, std::vector<SizeBucket> buckets, ScanMode mode,
                              ScanStopToken stop, std::shared_ptr<JobOutcome> outcome = {},
                              std::shared_ptr<ScanCounters> counters = nullptr);

// Starts hash_buckets_in_parallel as one job on the process-wide work-stealing pool and
// returns at once; nobody waits for the job.
void start_hashing_job(GroupSender sender, std::vector<SizeBucket> buckets, ScanMode mode,
                       ScanStopToken stop, std::shared_ptr<JobOutcome> outcome = {},
                       std::shared_ptr<ScanCounters> counters = nullptr);

}  // namespace pairloom::engine
