#include "engine/duplicate_confirmation.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <utility>

#include "engine/blake3_hasher.hpp"
#include "engine/folder_cache.hpp"
#include "engine/format_size.hpp"
#include "engine/read_buffer.hpp"
#include "engine/work_pool.hpp"
#include "platform/open_file_limit.hpp"
#include "platform/read_only_file.hpp"

namespace pairloom::engine {
namespace {

using platform::ReadOnlyFile;

using FileSet = std::vector<std::uint32_t>;
using Digests = std::vector<std::optional<Blake3Digest>>;  // by place in the bucket
// The deep mode only tells ranges apart and never shows a digest: half of one serves, in
// half the room, for buckets of a million files.
using RangeKey = std::array<std::uint8_t, 16>;
using RangeKeys = std::vector<std::optional<RangeKey>>;  // by place in the bucket

RangeKey range_key(const Blake3Digest& digest) {
  RangeKey key;
  std::copy_n(digest.begin(), key.size(), key.begin());
  return key;
}

std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return a * b;
}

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

// Reads from `offset` until `into` is full or the file ends: the number of bytes read.
Result<std::size_t> read_fully(ReadOnlyFile& file, std::uint64_t offset,
                               std::span<std::byte> into) {
  std::size_t filled = 0;
  while (filled < into.size()) {
    auto got = file.read_at(offset + filled, into.subspan(filled));
    if (!got) return got;
    if (*got == 0) break;
    filled += *got;
  }
  return filled;
}

// The digest of the first kFastPrefixBytes of a file, or of all of it when it is smaller.
// Nothing when the read fails, or when it ends before the size the walk saw: a file that
// holds less than it says (as some system files do) or that shrank has no content to
// compare, and takes no part.
std::optional<Blake3Digest> digest_prefix(ReadOnlyFile& file, std::uint64_t size,
                                          std::span<std::byte> buffer) {
  const std::uint64_t wanted = std::min(size, kFastPrefixBytes);
  auto got = read_fully(file, 0, buffer.first(static_cast<std::size_t>(wanted)));
  if (!got || *got != wanted) return std::nullopt;
  Blake3Hasher hasher;
  hasher.update(buffer.first(*got));
  return hasher.finalize();
}

// How much the deep mode reads at once: a range is read in a few such reads, each fed to the
// hasher or compared while it is still in the processor's cache, and a worker's buffers
// stay small.
constexpr std::uint64_t kReadBytes = 256 * 1024;

// Reads one range of a file: up to kDeepChunkBytes from `offset`, never beyond the size the
// walk saw, handing each piece read to `feed`. False when the file cannot be read, when it
// ends before the range does (it holds less than it says, or shrank), or when the range ends
// the file and the file goes on beyond it. `buffer` holds kReadBytes + 1 bytes.
template <class Feed>
bool read_range(ReadOnlyFile& file, std::uint64_t size, std::uint64_t offset,
                std::span<std::byte> buffer, const ScanStopToken& stop, Feed&& feed) {
  std::uint64_t chunk = 0;
  // Whether the last read came short of the end of what it asked for: the end of the file.
  bool reached_end = false;
  while (chunk < kDeepChunkBytes) {
    if (stop.stop_requested()) break;
    const std::uint64_t remainder = size - offset - chunk;
    if (remainder == 0) break;
    const std::uint64_t wanted = std::min({kDeepChunkBytes - chunk, remainder, kReadBytes});
    // A read that would end the range at the walk's size asks for one byte more, so that
    // the same read tells whether the file has grown.
    const std::uint64_t asked = wanted == remainder ? wanted + 1 : wanted;
    // A file that cannot be read cannot be compared: it takes no further part, so that two
    // unreadable files never meet on the digest of what little was read.
    auto got = file.read_at(offset + chunk, buffer.first(static_cast<std::size_t>(asked)));
    if (!got) return false;
    if (*got > wanted) return false;  // grown since the walk
    reached_end = *got < asked;
    if (*got == 0) break;
    feed(buffer.first(*got));
    chunk += *got;
  }
  if (stop.stop_requested()) return true;
  if (chunk < std::min(kDeepChunkBytes, size - offset)) return false;
  // Bytes past the size the walk saw mean the file has grown since: what was added is
  // compared with nothing, so the file takes no further part.
  if (offset + chunk == size && !reached_end) {
    auto beyond = file.read_at(size, buffer.first(1));
    if (!beyond || *beyond != 0) return false;
  }
  return true;
}

// The digest of what read_range reads (of fewer bytes where the file has shrunk).
std::optional<Blake3Digest> digest_range(ReadOnlyFile& file, std::uint64_t size,
                                         std::uint64_t offset, std::span<std::byte> buffer,
                                         const ScanStopToken& stop) {
  Blake3Hasher hasher;
  if (!read_range(file, size, offset, buffer, stop,
                  [&](std::span<const std::byte> piece) { hasher.update(piece); })) {
    return std::nullopt;
  }
  return hasher.finalize();
}

// The deep mode's key of a range: a range shorter than a key is its own key, its bytes and
// their number, which needs no hashing; a longer one gives half its digest. The files of one
// pass of a bucket all take the same way.
std::optional<RangeKey> key_of_range(ReadOnlyFile& file, std::uint64_t size, std::uint64_t offset,
                                     std::span<std::byte> buffer, const ScanStopToken& stop) {
  if (size - offset < RangeKey().size()) {
    RangeKey key{};
    std::size_t filled = 0;
    if (!read_range(file, size, offset, buffer, stop, [&](std::span<const std::byte> piece) {
          std::memcpy(key.data() + filled, piece.data(), piece.size());
          filled += piece.size();
        })) {
      return std::nullopt;
    }
    key.back() = static_cast<std::uint8_t>(filled);
    return key;
  }
  const auto digest = digest_range(file, size, offset, buffer, stop);
  if (!digest) return std::nullopt;
  return range_key(*digest);
}

// Roughly how much one unit of work reads: small files travel many to a unit, so that the
// queue is not touched for each of them, while a pass over large files gives each worker
// its own file.
constexpr std::uint64_t kUnitBytes = 1048576;
constexpr std::uint64_t kPerFileBytes = 16384;  // opening and closing, in bytes' worth
constexpr std::size_t kFilesOpenAhead = 32;
// Two files alone in a set are compared byte for byte, in segments of this many bytes that
// workers take one at a time, so that one pair of large files keeps several cores busy.
constexpr std::uint64_t kSegmentBytes = 16 * 1048576;

// A stretch of a pair of files to compare: [from, to) of the pass's pair `pair`.
struct Segment {
  std::uint32_t pair;
  std::uint64_t from;
  std::uint64_t to;
};

// A rough cost of confirming a bucket, so that the longest ones start first.
std::uint64_t estimated_cost(const SizeBucket& bucket, bool fast) {
  const std::uint64_t read = fast ? std::min(bucket.size, kFastPrefixBytes) : bucket.size;
  return saturating_multiply(bucket.ids.size(), read + kPerFileBytes);
}

// One bucket while it is being confirmed: the candidate sets of the current pass and what
// the pass's reads gave, each file's digest in its own slot. In the deep mode a digest is
// needed only to split a set of three or more: a set of two is compared byte for byte
// over the rest of its files at once.
struct BucketWork {
  SizeBucket bucket;
  std::vector<FileSet> sets;
  std::uint64_t offset = 0;    // where the current pass's range starts (deep mode)
  FileSet reads;               // the files the current pass reads, set after set
  Digests digests;             // fast mode
  RangeKeys keys;              // deep mode
  std::vector<FileSet> pairs;  // the current pass's sets of two
  std::unique_ptr<std::atomic<bool>[]> pair_differs;  // by pair; set once a segment differs
  std::vector<Segment> segments;                      // of the pairs, pair after pair
  std::vector<FileSet> confirmed;                     // pairs found equal in full
  std::atomic<std::size_t> unfinished_units{0};
};

// Some of the reads of one pass of a bucket, or some of its segments.
struct Unit {
  std::shared_ptr<BucketWork> work;
  std::size_t first = 0;
  std::size_t count = 0;
  bool segments = false;
};

// The confirmation of a list of buckets by any number of workers at once. Each worker takes
// units from one queue; the worker that finishes a pass's last unit compares the pass's
// digests, in set order and file order as one worker reading them in turn would, and then
// queues the next pass ahead of everything else or sends the bucket's batch.
class Confirmation {
 public:
  Confirmation(std::vector<SizeBucket> buckets, bool fast, const ScanStopToken& stop,
               JobOutcome* outcome = nullptr, ScanCounters* counters = nullptr)
      : buckets_(std::move(buckets)),
        fast_(fast),
        stop_(stop),
        outcome_(outcome),
        counters_(counters) {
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
      waits_.begin_task();
      if (unit->segments) {
        compare(*unit, buffer->span(), partner->span(), folders, opened);
      } else {
        read(*unit, buffer->span(), opened, folders);
      }
      count(*unit);
      waits_.end_task();
      if (--unit->work->unfinished_units == 0) end_pass(std::move(unit->work), sender);
    }
  }

 private:
  // Adds what a unit did to the scan's counters, once per unit rather than per file. A file
  // counts when its first part was read; the bytes are those the unit was to read, less the
  // segments of a pair found to differ, which were left unread or only read in part. Runs
  // before the pass can end, while the pass is as the unit found it.
  void count(const Unit& unit) const {
    if (counters_ == nullptr) return;
    const BucketWork& work = *unit.work;
    const std::uint64_t size = work.bucket.size;
    std::uint64_t files = 0;
    std::uint64_t bytes = 0;
    if (unit.segments) {
      for (std::size_t i = unit.first; i < unit.first + unit.count; ++i) {
        const Segment& segment = work.segments[i];
        if (segment.from == 0) files += 2;
        if (!work.pair_differs[segment.pair].load(std::memory_order_relaxed)) {
          bytes += 2 * (segment.to - segment.from);
        }
      }
    } else if (fast_ || work.offset < size) {
      if (work.offset == 0) files = unit.count;
      const std::uint64_t each =
          fast_ ? std::min(size, kFastPrefixBytes) : std::min(size - work.offset, kDeepChunkBytes);
      bytes = saturating_multiply(unit.count, each);
    }
    counters_->files_compared.fetch_add(files, std::memory_order_relaxed);
    counters_->bytes_read.fetch_add(bytes, std::memory_order_relaxed);
  }

  // The next unit; nothing when all is done or the scan stopped. Waits while other
  // workers still read the passes that decide what comes next.
  std::optional<Unit> take() {
    std::unique_lock lock(mutex_);
    for (;;) {
      if (stopped_ || stopping()) {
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

  // With a cold cache, files of a unit are opened and announced to the system some at a
  // time before any is read, so that the disk has them all to fetch at once. Whether the
  // cache is cold is judged by the first file of each such batch.
  void read(const Unit& unit, std::span<std::byte> buffer,
            std::vector<std::optional<ReadOnlyFile>>& opened, FolderCache& folders) {
    BucketWork& work = *unit.work;
    const std::uint64_t length = fast_ ? kFastPrefixBytes : kDeepChunkBytes + 1;
    const std::size_t end = unit.first + unit.count;
    for (std::size_t first = unit.first; first < end; first += kFilesOpenAhead) {
      const std::size_t last = std::min(end, first + kFilesOpenAhead);
      opened.clear();
      std::size_t held_from = first;  // the read of opened[0]
      bool cold = false;
      for (std::size_t i = first; i < last; ++i) {
        if (stopping()) return;
        std::optional<ReadOnlyFile> file;
        if (!open_file(work, work.reads[i], folders, opened.empty(), file)) {
          digest_held(work, held_from, opened, buffer);
          open_file(work, work.reads[i], folders, true, file);
        }
        if (i == first && file && last - first > 1) cold = !file->cached_at(work.offset);
        if (!cold) {
          digest(work, i, file, buffer);
          continue;
        }
        if (file) file->will_read(work.offset, length);
        if (opened.empty()) held_from = i;
        opened.push_back(std::move(file));
      }
      digest_held(work, held_from, opened, buffer);
    }
  }

  // Digests the files opened ahead, the first of them the read `from`, and lets them go.
  void digest_held(BucketWork& work, std::size_t from,
                   std::vector<std::optional<ReadOnlyFile>>& held, std::span<std::byte> buffer) {
    for (std::size_t i = 0; i < held.size(); ++i) {
      if (stopping()) break;
      digest(work, from + i, held[i], buffer);
    }
    held.clear();
  }

  // Opens the bucket's file `file` into `opened`, which stays empty when the file cannot be
  // opened. A file is not left out for want of a descriptor: a caller that holds no file
  // open (`may_wait`) waits until one is closed and tries again, until the file opens or
  // the scan stops; a caller that holds files gets false at once, to let them go first.
  // When every worker at work waits and none lets a file go, no descriptor will come: the
  // job ends as starved.
  bool open_file(const BucketWork& work, std::uint32_t file, FolderCache& folders, bool may_wait,
                 std::optional<ReadOnlyFile>& opened) {
    opened.reset();
    bool waited = false;
    unsigned vain = 0;
    for (unsigned tries = 0;; ++tries) {
      const std::uint64_t before = waits_.releases();
      int error = 0;
      try {
        auto result = folders.open(*work.bucket.files, work.bucket.ids[file]);
        if (result) {
          opened.emplace(std::move(*result));
          break;
        }
        error = errno;
        if (!platform::is_out_of_descriptors(error)) break;
      } catch (const std::exception&) {
        break;  // Out of memory: this file is not compared.
      }
      if (!may_wait) return false;
      if (stopping()) break;
      if (!waited) {
        waited = true;
        waits_.begin_wait();
      }
      if (waits_.in_vain(before, vain)) {
        starve(error);
        break;
      }
      std::this_thread::sleep_for(platform::descriptor_wait(tries));
    }
    if (waited) waits_.end_wait();
    return true;
  }

  bool stopping() const {
    return starved_.load(std::memory_order_relaxed) || stop_.stop_requested();
  }

  void starve(int error) {
    if (outcome_ != nullptr) outcome_->out_of_descriptors.store(error);
    starved_.store(true);
    std::lock_guard lock(mutex_);
    stop_all();
  }

  // Compares the unit's segments of their pairs. A pair differs when a file cannot be opened
  // or read, holds other bytes, or is shorter or longer than the walk saw: such a file is
  // compared with nothing. With a cold cache, the pairs of a unit are opened and announced
  // to the system some at a time before any is compared, as read() does with single files.
  void compare(const Unit& unit, std::span<std::byte> one, std::span<std::byte> other,
               FolderCache& folders, std::vector<std::optional<ReadOnlyFile>>& opened) {
    BucketWork& work = *unit.work;
    const std::size_t end = unit.first + unit.count;
    constexpr std::size_t kPairsOpenAhead = kFilesOpenAhead / 2;
    for (std::size_t first = unit.first; first < end; first += kPairsOpenAhead) {
      const std::size_t last = std::min(end, first + kPairsOpenAhead);
      opened.clear();
      std::size_t held_from = first;  // the segment of opened[0] and opened[1]
      bool cold = false;
      for (std::size_t i = first; i < last; ++i) {
        if (stopping()) return;
        const Segment& segment = work.segments[i];
        const FileSet& pair = work.pairs[segment.pair];
        std::optional<ReadOnlyFile> a;
        std::optional<ReadOnlyFile> b;
        if (!work.pair_differs[segment.pair].load(std::memory_order_relaxed)) {
          open_pair(work, pair, folders, a, b, opened,
                    [&] { compare_held(work, held_from, opened, one, other); });
        }
        if (i == first && a && last - first > 1) cold = !a->cached_at(segment.from);
        if (!cold) {
          compare_segment(work, segment, a, b, one, other);
          continue;
        }
        if (opened.empty()) held_from = i;
        for (std::optional<ReadOnlyFile>* file : {&a, &b}) {
          if (*file) (*file)->will_read(segment.from, segment.to - segment.from);
          opened.push_back(std::move(*file));
        }
      }
      compare_held(work, held_from, opened, one, other);
    }
  }

  // Opens both files of a pair into `a` and `b`. Short of descriptors, the pairs held
  // (`opened`, let go by `let_held_go`) go first; then the worker waits holding no file, and
  // never holds one of the pair while it waits for the other: workers holding half a pair
  // each would wait on one another for ever.
  template <class LetGo>
  void open_pair(const BucketWork& work, const FileSet& pair, FolderCache& folders,
                 std::optional<ReadOnlyFile>& a, std::optional<ReadOnlyFile>& b,
                 const std::vector<std::optional<ReadOnlyFile>>& opened, LetGo let_held_go) {
    if (!open_file(work, pair[0], folders, opened.empty(), a)) {
      let_held_go();
      open_file(work, pair[0], folders, true, a);
    }
    if (!a || open_file(work, pair[1], folders, false, b)) return;
    if (!opened.empty()) {
      let_held_go();
      if (open_file(work, pair[1], folders, false, b)) return;
    }
    // Each half in turn waited for with nothing held, the other then taken only if it can
    // be had at once. Holding one half while every other worker waits, the other half will
    // not come: too few descriptors for a pair.
    unsigned vain = 0;
    for (unsigned tries = 0;; ++tries) {
      const std::uint32_t wanted = tries % 2 == 0 ? 1 : 0;
      std::optional<ReadOnlyFile>& waited = wanted == 1 ? b : a;
      std::optional<ReadOnlyFile>& other = wanted == 1 ? a : b;
      other.reset();
      open_file(work, pair[wanted], folders, true, waited);
      // Not opened for another reason, or stopped: the pair is compared as it stands.
      if (!waited || stopping()) return;
      if (open_file(work, pair[1 - wanted], folders, false, other)) return;
      const int error = errno;
      if (waits_.others_in_vain(vain)) {
        starve(error);
        return;
      }
      std::this_thread::sleep_for(platform::descriptor_wait(tries));
    }
  }

  // Compares the pairs opened ahead, the first of them for the segment `from`, and lets
  // them go.
  void compare_held(BucketWork& work, std::size_t from,
                    std::vector<std::optional<ReadOnlyFile>>& held, std::span<std::byte> one,
                    std::span<std::byte> other) {
    for (std::size_t i = 0; i < held.size() / 2; ++i) {
      if (stopping()) break;
      compare_segment(work, work.segments[from + i], held[2 * i], held[2 * i + 1], one, other);
    }
    held.clear();
  }

  // Files of a pair that cannot be opened were not: nothing when the pair already differs.
  void compare_segment(BucketWork& work, const Segment& segment, std::optional<ReadOnlyFile>& first,
                       std::optional<ReadOnlyFile>& second, std::span<std::byte> one,
                       std::span<std::byte> other) {
    std::atomic<bool>& differs = work.pair_differs[segment.pair];
    if (differs.load(std::memory_order_relaxed)) return;
    if (!first || !second ||
        !segment_matches(work, segment, differs, *first, *second, one, other)) {
      differs.store(true);
    }
    first.reset();
    second.reset();
  }

  bool segment_matches(const BucketWork& work, const Segment& segment,
                       const std::atomic<bool>& differs, ReadOnlyFile& first, ReadOnlyFile& second,
                       std::span<std::byte> one, std::span<std::byte> other) {
    const std::uint64_t size = work.bucket.size;
    for (std::uint64_t at = segment.from; at < segment.to;) {
      // Another segment found a difference, or the scan stopped: nothing more to learn.
      if (stopping() || differs.load(std::memory_order_relaxed)) return true;
      const std::uint64_t wanted = std::min(kReadBytes, segment.to - at);
      // The read that ends the files asks for one byte more: one that comes means the file
      // has grown since the walk.
      const auto asked = static_cast<std::size_t>(at + wanted == size ? wanted + 1 : wanted);
      auto got_one = read_fully(first, at, one.first(asked));
      auto got_other = read_fully(second, at, other.first(asked));
      if (!got_one || !got_other || *got_one != wanted || *got_other != wanted) return false;
      if (std::memcmp(one.data(), other.data(), static_cast<std::size_t>(wanted)) != 0) {
        return false;
      }
      at += wanted;
    }
    return true;
  }

  // A file that could not be opened has no content to compare: it takes no part.
  void digest(BucketWork& work, std::size_t read, std::optional<ReadOnlyFile>& file,
              std::span<std::byte> buffer) {
    const std::uint32_t place = work.reads[read];
    if (fast_) {
      work.digests[place].reset();
    } else {
      work.keys[place].reset();
    }
    if (!file) return;
    try {
      if (fast_) {
        work.digests[place] = digest_prefix(*file, work.bucket.size, buffer);
      } else {
        work.keys[place] = key_of_range(*file, work.bucket.size, work.offset, buffer, stop_);
      }
    } catch (const std::exception&) {
      // Out of memory: this file is not compared.
    }
    file.reset();
  }

  void end_pass(std::shared_ptr<BucketWork> work, GroupSender& sender) {
    std::optional<Batch> batch;
    bool more = false;
    try {
      if (!stopping()) {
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
      if (batch && !batch->empty() && !stopping()) sender.send(std::move(*batch));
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
  const ScanStopToken& stop_;
  JobOutcome* const outcome_;
  // The workers at work, for telling when waiting for a descriptor is in vain.
  platform::DescriptorWaits waits_;
  std::atomic<bool> starved_ = false;
  ScanCounters* const counters_;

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
