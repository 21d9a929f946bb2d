#include "engine/unit_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <thread>
#include <utility>

#include "engine/blake3_hasher.hpp"

namespace pairloom::engine {
namespace {

using platform::ReadOnlyFile;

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

}  // namespace

void UnitReader::run(const Unit& unit, std::span<std::byte> buffer, std::span<std::byte> other,
                     FolderCache& folders, std::vector<std::optional<ReadOnlyFile>>& opened) {
  waits_.begin_task();
  if (unit.segments) {
    compare(unit, buffer, other, folders, opened);
  } else {
    read(unit, buffer, opened, folders);
  }
  count(unit);
  waits_.end_task();
}

// Adds what a unit did to the scan's counters, once per unit rather than per file. A file
// counts when its first part was read; the bytes are those the unit was to read, less the
// segments of a pair found to differ, which were left unread or only read in part. Runs
// before the pass can end, while the pass is as the unit found it.
void UnitReader::count(const Unit& unit) const {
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

// With a cold cache, files of a unit are opened and announced to the system some at a
// time before any is read, so that the disk has them all to fetch at once. Whether the
// cache is cold is judged by the first file of each such batch.
void UnitReader::read(const Unit& unit, std::span<std::byte> buffer,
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
void UnitReader::digest_held(BucketWork& work, std::size_t from,
                             std::vector<std::optional<ReadOnlyFile>>& held,
                             std::span<std::byte> buffer) {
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
bool UnitReader::open_file(const BucketWork& work, std::uint32_t file, FolderCache& folders,
                           bool may_wait, std::optional<ReadOnlyFile>& opened) {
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

bool UnitReader::stopping() const {
  return starved_.load(std::memory_order_relaxed) || stop_.stop_requested();
}

void UnitReader::starve(int error) {
  if (outcome_ != nullptr) outcome_->out_of_descriptors.store(error);
  starved_.store(true);
  stop_all_();
}

// Compares the unit's segments of their pairs. A pair differs when a file cannot be opened
// or read, holds other bytes, or is shorter or longer than the walk saw: such a file is
// compared with nothing. With a cold cache, the pairs of a unit are opened and announced
// to the system some at a time before any is compared, as read() does with single files.
void UnitReader::compare(const Unit& unit, std::span<std::byte> one, std::span<std::byte> other,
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
void UnitReader::open_pair(const BucketWork& work, const FileSet& pair, FolderCache& folders,
                           std::optional<ReadOnlyFile>& a, std::optional<ReadOnlyFile>& b,
                           const std::vector<std::optional<ReadOnlyFile>>& opened,
                           LetGo let_held_go) {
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
void UnitReader::compare_held(BucketWork& work, std::size_t from,
                              std::vector<std::optional<ReadOnlyFile>>& held,
                              std::span<std::byte> one, std::span<std::byte> other) {
  for (std::size_t i = 0; i < held.size() / 2; ++i) {
    if (stopping()) break;
    compare_segment(work, work.segments[from + i], held[2 * i], held[2 * i + 1], one, other);
  }
  held.clear();
}

// Files of a pair that cannot be opened were not: nothing when the pair already differs.
void UnitReader::compare_segment(BucketWork& work, const Segment& segment,
                                 std::optional<ReadOnlyFile>& first,
                                 std::optional<ReadOnlyFile>& second, std::span<std::byte> one,
                                 std::span<std::byte> other) {
  std::atomic<bool>& differs = work.pair_differs[segment.pair];
  if (differs.load(std::memory_order_relaxed)) return;
  if (!first || !second || !segment_matches(work, segment, differs, *first, *second, one, other)) {
    differs.store(true);
  }
  first.reset();
  second.reset();
}

bool UnitReader::segment_matches(const BucketWork& work, const Segment& segment,
                                 const std::atomic<bool>& differs, ReadOnlyFile& first,
                                 ReadOnlyFile& second, std::span<std::byte> one,
                                 std::span<std::byte> other) {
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
void UnitReader::digest(BucketWork& work, std::size_t read, std::optional<ReadOnlyFile>& file,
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

}  // namespace pairloom::engine
