#include "engine/duplicate_confirmation.hpp"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <utility>

#include "engine/bucket_work.hpp"
#include "engine/folder_cache.hpp"
#include "engine/format_size.hpp"
#include "engine/read_buffer.hpp"
#include "engine/unit_reader.hpp"
#include "engine/work_pool.hpp"
#include "platform/read_only_file.hpp"

namespace pairloom::engine {
namespace {

using platform::ReadOnlyFile;

// The files that have a key, in the order of their keys, equal keys in bucket order. Many
// files are first spread over bins by two bytes of their key, which digests spread evenly,
// so that only the files of one bin are sorted together.
template <class Key>
FileSet sorted_by_key(const std::vector<std::optional<Key>>& keys, FileSet keyed) {
  std::erase_if(keyed, [&](std::uint32_t file) { return !keys[file]; });
  const auto less = [&](std::uint32_t a, std::uint32_t b) { return *keys[a] < *keys[b]; };
  constexpr std::size_t kFewEnoughForOneSort = 4096;
  if (keyed.size() < kFewEnoughForOneSort) {
    std::stable_sort(keyed.begin(), keyed.end(), less);
    return keyed;
  }
  const auto bin = [&](std::uint32_t file) {
    const Key& key = *keys[file];
    return (static_cast<std::size_t>(key[0]) << 8) | key[1];
  };
  std::vector<std::uint32_t> next(65536 + 1, 0);
  for (const std::uint32_t file : keyed) ++next[bin(file) + 1];
  for (std::size_t i = 1; i < next.size(); ++i) next[i] += next[i - 1];
  std::vector<std::uint32_t> bounds = next;
  FileSet sorted(keyed.size());
  for (const std::uint32_t file : keyed) sorted[next[bin(file)]++] = file;
  FileSet().swap(keyed);
  for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
    if (bounds[i + 1] - bounds[i] >= 2) {
      std::stable_sort(sorted.begin() + bounds[i], sorted.begin() + bounds[i + 1], less);
    }
  }
  return sorted;
}

// Splits the files that have a key into runs of one key, each in bucket order, and hands
// every run of two or more to `take`.
template <class Key, class Take>
void for_each_shared_key(const std::vector<std::optional<Key>>& keys, FileSet files, Take&& take) {
  const FileSet sorted = sorted_by_key(keys, std::move(files));
  for (std::size_t first = 0; first < sorted.size();) {
    std::size_t last = first + 1;
    while (last < sorted.size() && *keys[sorted[last]] == *keys[sorted[first]]) ++last;
    if (last - first >= 2) {
      take(*keys[sorted[first]], FileSet(sorted.begin() + static_cast<std::ptrdiff_t>(first),
                                         sorted.begin() + static_cast<std::ptrdiff_t>(last)));
    }
    first = last;
  }
}

// The files' further names follow each file's first: they are the same file, which the
// group counts once.
StoredGroup make_group(std::string key, const SizeBucket& bucket, const FileSet& files) {
  StoredGroup group;
  group.hash_or_name = std::move(key);
  group.file_size = bucket.size;
  group.total_wasted_size = saturating_multiply(bucket.size, files.size() - 1);
  group.sizeStr = format_size(group.total_wasted_size);
  group.files.reserve(files.size());
  const auto& further = bucket.further_names;
  for (const std::uint32_t file : files) {
    const ScannedFiles::Id first = bucket.ids[file];
    group.files.push_back(first);
    if (further.empty()) continue;
    // Sorted by first name, each file's further names in walk order.
    auto name =
        std::lower_bound(further.begin(), further.end(), first,
                         [](const auto& entry, ScannedFiles::Id id) { return entry.second < id; });
    for (; name != further.end() && name->second == first; ++name) {
      group.same_file_rows.push_back(static_cast<std::uint32_t>(group.files.size()));
      group.files.push_back(name->first);
    }
  }
  return group;
}

// Roughly how much one unit of work reads: small files travel many to a unit, so that the
// queue is not touched for each of them, while a pass over large files gives each worker
// its own file.
constexpr std::uint64_t kUnitBytes = 1048576;
constexpr std::uint64_t kPerFileBytes = 16384;  // opening and closing, in bytes' worth
// Two files alone in a set are compared byte for byte, in segments of this many bytes that
// workers take one at a time, so that one pair of large files keeps several cores busy.
constexpr std::uint64_t kSegmentBytes = 16 * 1048576;

// A rough cost of confirming a bucket, so that the longest ones start first.
std::uint64_t estimated_cost(const SizeBucket& bucket, bool fast) {
  const std::uint64_t read = fast ? std::min(bucket.size, kFastPrefixBytes) : bucket.size;
  return saturating_multiply(bucket.ids.size(), read + kPerFileBytes);
}

// The confirmation of a list of buckets by any number of workers at once. Each worker takes
// units from one queue; the worker that finishes a pass's last unit compares the pass's
// digests, in set order and file order as one worker reading them in turn would, and then
// queues the next pass ahead of everything else or sends the bucket's batch.
class Confirmation {
 public:
  Confirmation(std::vector<SizeBucket> buckets, bool fast, const ScanStopToken& stop,
               JobOutcome* outcome = nullptr, ScanCounters* counters = nullptr)
      : buckets_(std::move(buckets)), fast_(fast), reader_(fast, stop, outcome, counters, [this] {
          std::lock_guard lock(mutex_);
          stop_all();
        }) {
    order_.reserve(buckets_.size());
    for (std::size_t i = 0; i < buckets_.size(); ++i) {
      order_.emplace_back(estimated_cost(buckets_[i], fast_), i);
    }
    std::stable_sort(order_.begin(), order_.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
  }

  // Returns once every bucket is done, or once the scan was seen stopped.
  void work(GroupSender& sender) {
    const std::size_t buffer_bytes = fast_ ? kFastPrefixBytes : kReadBytes + 1;
    std::optional<ReadBuffer> buffer;
    std::optional<ReadBuffer> partner;  // the second file of a pair
    std::vector<std::optional<ReadOnlyFile>> opened;
    FolderCache& folders = folders_;
    try {
      buffer.emplace(buffer_bytes);
      if (!fast_) partner.emplace(buffer_bytes);
      opened.reserve(kFilesOpenAhead);
    } catch (const std::exception&) {
      // Out of memory: the other workers take the units.
      return;
    }
    while (std::optional<Unit> unit = take()) {
      reader_.run(*unit, buffer->span(), partner ? partner->span() : std::span<std::byte>(),
                  folders, opened);
      if (--unit->work->unfinished_units == 0) end_pass(std::move(unit->work), sender);
    }
  }

 private:
  // The next unit; nothing when all is done or the scan stopped. Waits while other
  // workers still read the passes that decide what comes next.
  std::optional<Unit> take() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (stopped_ || reader_.stopping()) {
        stop_all();
        return std::nullopt;
      }
      if (!units_.empty()) {
        Unit unit = std::move(units_.front());
        units_.pop_front();
        return unit;
      }
      if (next_bucket_ < order_.size()) {
        start(std::move(buckets_[order_[next_bucket_++].second]));
        continue;
      }
      if (open_buckets_ == 0) return std::nullopt;
      changed_.wait(lock);
    }
  }

  void stop_all() {
    stopped_ = true;
    units_.clear();
    changed_.notify_all();
  }

  // Under the lock.
  void start(SizeBucket bucket) {
    try {
      auto work = std::make_shared<BucketWork>();
      FileSet every_file(bucket.ids.size());
      for (std::uint32_t file = 0; file < every_file.size(); ++file) every_file[file] = file;
      work->sets.push_back(std::move(every_file));
      if (fast_) {
        work->digests.resize(bucket.ids.size());
      } else {
        work->keys.resize(bucket.ids.size());
      }
      work->bucket = std::move(bucket);
      queue_pass(std::move(work), false);
      ++open_buckets_;
    } catch (const std::exception&) {
      // Out of memory: this bucket's groups are lost, the others still come.
    }
  }

  // Under the lock. A pass with nothing to read still gets one empty unit, so that the
  // pass ends the one way every pass does.
  void queue_pass(std::shared_ptr<BucketWork> work, bool ahead) {
    work->reads.clear();
    work->pairs.clear();
    work->segments.clear();
    const std::uint64_t size = work->bucket.size;
    if (fast_ || work->offset < size) {
      for (const FileSet& set : work->sets) {
        if (set.size() < 2) continue;
        if (!fast_ && set.size() == 2) {
          work->pairs.push_back(set);
        } else {
          work->reads.insert(work->reads.end(), set.begin(), set.end());
        }
      }
    }
    if (!work->pairs.empty()) {
      work->pair_differs = std::make_unique<std::atomic<bool>[]>(work->pairs.size());
      for (std::uint32_t pair = 0; pair < work->pairs.size(); ++pair) {
        for (std::uint64_t from = work->offset; from < size; from += kSegmentBytes) {
          work->segments.push_back({pair, from, from + std::min(kSegmentBytes, size - from)});
        }
      }
    }
    const auto per_unit = [](std::uint64_t bytes_per_item) {
      return static_cast<std::size_t>(std::max<std::uint64_t>(1, kUnitBytes / bytes_per_item));
    };
    const std::uint64_t per_read =
        fast_ ? std::min(size, kFastPrefixBytes) : std::min(size - work->offset, kDeepChunkBytes);
    const std::size_t reads_per_unit = per_unit(per_read + kPerFileBytes);
    const std::size_t segments_per_unit = per_unit(
        2 * (std::min(size - std::min(size, work->offset), kSegmentBytes) + kPerFileBytes));
    const std::size_t reads = work->reads.size();
    const std::size_t segments = work->segments.size();
    const std::size_t read_units = (reads + reads_per_unit - 1) / reads_per_unit;
    const std::size_t segment_units = (segments + segments_per_unit - 1) / segments_per_unit;
    const std::size_t units = std::max<std::size_t>(1, read_units + segment_units);
    work->unfinished_units = units;
    std::vector<Unit> queued;
    queued.reserve(units);
    for (std::size_t first = 0; first < segments; first += segments_per_unit) {
      queued.push_back({work, first, std::min(segments_per_unit, segments - first), true});
    }
    for (std::size_t first = 0; first < reads || queued.size() < units; first += reads_per_unit) {
      queued.push_back({work, first, std::min(reads_per_unit, reads - std::min(reads, first))});
    }
    units_.insert(ahead ? units_.begin() : units_.end(), std::make_move_iterator(queued.begin()),
                  std::make_move_iterator(queued.end()));
    changed_.notify_all();
  }

  void end_pass(std::shared_ptr<BucketWork> work, GroupSender& sender) {
    std::optional<Batch> batch;
    bool more = false;
    try {
      if (!reader_.stopping()) {
        if (fast_) {
          batch = fast_batch(*work);
        } else {
          more = narrow(*work, batch);
        }
      }
    } catch (const std::exception&) {
      // Out of memory: this bucket's groups are lost, the others still come.
      more = false;
    }
    if (more) {
      std::lock_guard lock(mutex_);
      if (!stopped_) {
        try {
          queue_pass(std::move(work), true);
          return;
        } catch (const std::exception&) {
          // Out of memory: this bucket's groups are lost, the others still come.
        }
      }
    }
    work.reset();
    try {
      // A failed send means the scan no longer listens; the batch just goes.
      if (batch && !batch->empty() && !reader_.stopping()) sender.send(std::move(*batch));
    } catch (const std::exception&) {
      // Out of memory: this bucket's groups are lost, the others still come.
    }
    std::lock_guard lock(mutex_);
    if (--open_buckets_ == 0) changed_.notify_all();
  }

  static Batch fast_batch(BucketWork& work) {
    Batch batch;
    const std::string size_text = std::to_string(work.bucket.size);
    for_each_shared_key(
        work.digests, std::move(work.reads), [&](const Blake3Digest& digest, FileSet files) {
          batch.push_back(make_group(size_text + "_" + to_hex(digest), work.bucket, files));
        });
    return batch;
  }

  // Keeps the pairs found equal and splits each larger candidate set by the pass's
  // digests. True when another pass is due; otherwise `batch` holds the groups, if any set
  // is left.
  static bool narrow(BucketWork& work, std::optional<Batch>& batch) {
    SizeBucket& bucket = work.bucket;
    if (work.offset < bucket.size) {
      for (std::size_t pair = 0; pair < work.pairs.size(); ++pair) {
        if (!work.pair_differs[pair].load()) work.confirmed.push_back(std::move(work.pairs[pair]));
      }
      // What a bucket of a million files no longer needs goes before more is taken.
      FileSet().swap(work.reads);
      std::vector<FileSet> next_sets;
      for (FileSet& set : work.sets) {
        if (set.size() < 3) continue;
        for_each_shared_key(work.keys, std::move(set), [&](const RangeKey&, FileSet files) {
          next_sets.push_back(std::move(files));
        });
      }
      work.sets = std::move(next_sets);
      if (!work.sets.empty() && bucket.size - work.offset > kDeepChunkBytes) {
        work.offset += kDeepChunkBytes;
        return true;
      }
      RangeKeys().swap(work.keys);
    }
    if (work.sets.empty() && work.confirmed.empty()) return false;
    batch.emplace();
    batch->reserve(work.confirmed.size() + work.sets.size());
    const std::string size_text = std::to_string(bucket.size);
    for (const std::vector<FileSet>* sets : {&work.confirmed, &work.sets}) {
      for (const FileSet& set : *sets) {
        batch->push_back(make_group(size_text + "_" + bucket.path(set.front()), bucket, set));
      }
    }
    return false;
  }

  std::vector<SizeBucket> buckets_;
  std::vector<std::pair<std::uint64_t, std::size_t>> order_;  // cost, bucket; largest first
  FolderCache folders_;
  const bool fast_;
  UnitReader reader_;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Unit> units_;
  std::size_t next_bucket_ = 0;
  std::size_t open_buckets_ = 0;
  bool stopped_ = false;
};

}  // namespace

void hash_buckets_in_parallel(GroupSender sender, std::vector<SizeBucket> buckets, ScanMode mode,
                              ScanStopToken stop, std::shared_ptr<JobOutcome> outcome,
                              std::shared_ptr<ScanCounters> counters) {
  const std::size_t parts = buckets.empty() ? 0 : pool_concurrency();
  {
    Confirmation confirmation(std::move(buckets), mode == ScanMode::fast, stop, outcome.get(),
                              counters.get());
    run_in_parts(parts, [&](std::size_t) {
      GroupSender own = sender;
      confirmation.work(own);
    });
  }
  // Only now are its folders closed: the end of the stream lets the scan report itself done,
  // and the user may unmount the disk it read.
  sender.release();
}

void start_hashing_job(GroupSender sender, std::vector<SizeBucket> buckets, ScanMode mode,
                       ScanStopToken stop, std::shared_ptr<JobOutcome> outcome,
                       std::shared_ptr<ScanCounters> counters) {
  spawn_pool_job([sender = std::move(sender), buckets = std::move(buckets), mode,
                  stop = std::move(stop), outcome = std::move(outcome),
                  counters = std::move(counters)]() mutable {
    hash_buckets_in_parallel(std::move(sender), std::move(buckets), mode, std::move(stop),
                             std::move(outcome), std::move(counters));
  });
}

}  // namespace pairloom::engine
