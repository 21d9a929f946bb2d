// Duplicate confirmation: which files of one size are identical, by BLAKE3 digests of their
// content, and the pool job that confirms every size of a scan in parallel.
//
// Fast mode ("fast", exactly): files whose first read (up to 64 KiB) gives the same bytes
// form a group. Deep mode (any other text): the whole content is compared, 1 MiB range by
// 1 MiB range; a range is read only while the file still has a partner whose earlier ranges
// all matched. In both modes a file that cannot be opened or read takes no part.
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
#include "engine/scan_results.hpp"
#include "engine/scan_stop.hpp"
#include "engine/scanned_files.hpp"

namespace pairloom::engine {

// Files of one size, at least two, in the order the walk found them.
struct SizeBucket {
  SizeBucket() = default;
  SizeBucket(std::uint64_t size_, std::shared_ptr<const ScannedFiles> files_,
             std::vector<ScannedFiles::Id> ids_)
      : size(size_), files(std::move(files_)), ids(std::move(ids_)) {}
  // Files known by their paths alone, as a bucket built without a walk has them.
  SizeBucket(std::uint64_t size_, const std::vector<std::string>& paths);

  std::string path(std::size_t index) const { return files->path(ids[index]); }
  std::vector<std::string> paths() const;

  std::uint64_t size = 0;
  std::shared_ptr<const ScannedFiles> files;
  std::vector<ScannedFiles::Id> ids;
  // The further names of the files in `ids`, each as (that name, the file's first name in
  // `ids`), in walk order: they are read no more than once, and join their file's group.
  // Empty unless a file of this size has several names.
  std::vector<std::pair<ScannedFiles::Id, ScannedFiles::Id>> further_names;
};

// The groups confirmed within one bucket; never empty when sent.
using Batch = std::vector<StoredGroup>;
using GroupSender = BatchSender<Batch>;
using GroupReceiver = BatchReceiver<Batch>;

inline constexpr std::uint64_t kFastPrefixBytes = 65536;
inline constexpr std::uint64_t kDeepChunkBytes = 1048576;

// One bucket per size shared by two or more files, each file listed once by its first name
// (see keep_one_name_per_file); the rest are dropped.
std::vector<SizeBucket> keep_multi_file_sizes(std::shared_ptr<const ScannedFiles> files);

// Confirms one bucket and sends its groups, if any, as one batch. A stop seen before a
// file or a pass ends the bucket with nothing sent.
void confirm_duplicates(SizeBucket bucket, std::string_view mode, const ScanStopToken& stop,
                        GroupSender& sender);

// What a job tells besides its groups, set before its stream ends: no file could be opened
// while every worker at work waited for a descriptor, so none would ever come (the process
// may keep too few files open); the job then ended early, as if stopped.
struct JobOutcome {
  std::atomic<int> out_of_descriptors = 0;  // the errno value of the last failed open, or 0
};

// The body of the pool job: confirm_duplicates for every bucket, spread over the pool's
// threads, each part sending through its own copy of `sender`. Every sender is released
// as soon as its part is done, which ends the receiver's stream after the last batch.
// `counters`, when given, learn the files and bytes compared as the work goes.
void hash_buckets_in_parallel(GroupSender sender, std::vector<SizeBucket> buckets, std::string mode,
                              ScanStopToken stop, std::shared_ptr<JobOutcome> outcome = {},
                              std::shared_ptr<ScanCounters> counters = nullptr);

// Starts hash_buckets_in_parallel as one job on the process-wide work-stealing pool and
// returns at once; nobody waits for the job.
void start_hashing_job(GroupSender sender, std::vector<SizeBucket> buckets, std::string mode,
                       ScanStopToken stop, std::shared_ptr<JobOutcome> outcome = {},
                       std::shared_ptr<ScanCounters> counters = nullptr);

}  // namespace pairloom::engine
