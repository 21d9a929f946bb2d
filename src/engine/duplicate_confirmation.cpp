#include "engine/duplicate_confirmation.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>

#include "engine/blake3_hasher.hpp"
#include "engine/format_size.hpp"
#include "engine/work_pool.hpp"
#include "platform/read_only_file.hpp"

namespace pairloom::engine {
namespace {

using platform::ReadOnlyFile;

// A file of the bucket by its place in the bucket, with the digest of its range.
struct Keyed {
  Blake3Digest digest;
  std::uint32_t file;
};

using FileSet = std::vector<std::uint32_t>;

std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return a * b;
}

// Splits keyed files into runs of one digest, each in bucket order, and hands every run of
// two or more to `take`.
template <class Take>
void for_each_shared_digest(std::vector<Keyed>& keyed, Take&& take) {
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const Keyed& a, const Keyed& b) { return a.digest < b.digest; });
  for (std::size_t first = 0; first < keyed.size();) {
    std::size_t last = first + 1;
    while (last < keyed.size() && keyed[last].digest == keyed[first].digest) ++last;
    if (last - first >= 2) {
      FileSet files;
      files.reserve(last - first);
      for (std::size_t i = first; i < last; ++i) files.push_back(keyed[i].file);
      take(keyed[first].digest, std::move(files));
    }
    first = last;
  }
}

DuplicateGroup make_group(std::string key, SizeBucket& bucket, const FileSet& files) {
  DuplicateGroup group;
  group.hash_or_name = std::move(key);
  group.file_size = bucket.size;
  group.total_wasted_size = saturating_multiply(bucket.size, files.size() - 1);
  group.sizeStr = format_size(group.total_wasted_size);
  group.files.reserve(files.size());
  for (const std::uint32_t file : files) group.files.push_back(std::move(bucket.paths[file]));
  return group;
}

// Groups by the digest of the first read of each file. Nothing when stopped.
std::optional<Batch> confirm_fast(SizeBucket& bucket, const ScanStopToken& stop) {
  // Only the bytes a read returns are hashed, so the buffer needs no clearing.
  std::array<std::byte, kFastPrefixBytes> buffer;
  std::vector<Keyed> keyed;
  keyed.reserve(bucket.paths.size());
  for (std::uint32_t file = 0; file < bucket.paths.size(); ++file) {
    if (stop.stop_requested()) return std::nullopt;
    auto opened = ReadOnlyFile::open(bucket.paths[file]);
    // A file that cannot be opened or read has no content to compare: it takes no part.
    if (!opened) continue;
    auto got = opened->read(buffer);
    if (!got) continue;
    Blake3Hasher hasher;
    hasher.update(std::span(buffer).first(*got));
    keyed.push_back({hasher.finalize(), file});
  }

  Batch batch;
  const std::string size_text = std::to_string(bucket.size);
  for_each_shared_digest(keyed, [&](const Blake3Digest& digest, FileSet files) {
    batch.push_back(make_group(size_text + "_" + to_hex(digest), bucket, files));
  });
  return batch;
}

// The digest of one range of a file: up to kDeepChunkBytes from `offset`, never beyond the
// size the walk saw. Nothing when the file cannot be opened, positioned or read, or when the
// range ends the file and the file goes on beyond it.
std::optional<Blake3Digest> digest_range(const std::string& path, std::uint64_t size,
                                         std::uint64_t offset, std::span<std::byte> buffer,
                                         const ScanStopToken& stop) {
  auto file = ReadOnlyFile::open(path);
  if (!file) return std::nullopt;
  if (!file->seek(offset)) return std::nullopt;
  Blake3Hasher hasher;
  std::uint64_t chunk = 0;
  while (chunk < kDeepChunkBytes) {
    if (stop.stop_requested()) break;
    const std::uint64_t remainder = size - offset - chunk;
    if (remainder == 0) break;
    const std::uint64_t wanted = std::min(kDeepChunkBytes - chunk, remainder);
    // A file that cannot be read cannot be compared: it takes no further part, so that two
    // unreadable files never meet on the digest of what little was read.
    auto got = file->read(buffer.first(static_cast<std::size_t>(wanted)));
    if (!got) return std::nullopt;
    if (*got == 0) break;
    hasher.update(buffer.first(*got));
    chunk += *got;
  }
  // Bytes past the size the walk saw mean the file has grown since: what was added is
  // compared with nothing, so the file takes no further part.
  if (offset + chunk == size && !stop.stop_requested()) {
    auto beyond = file->read(buffer.first(1));
    if (!beyond || *beyond != 0) return std::nullopt;
  }
  return hasher.finalize();
}

// Narrows the bucket range by range until the content is compared in full. Nothing when
// stopped or when no set is left.
std::optional<Batch> confirm_deep(SizeBucket& bucket, const ScanStopToken& stop) {
  FileSet every_file;
  every_file.reserve(bucket.paths.size());
  for (std::uint32_t file = 0; file < bucket.paths.size(); ++file) every_file.push_back(file);
  std::vector<FileSet> sets;
  sets.push_back(std::move(every_file));

  // One buffer serves every file and pass of the bucket: only the bytes a read returns
  // are hashed, so it is neither cleared nor renewed.
  const auto buffer_bytes = static_cast<std::size_t>(std::min(bucket.size, kDeepChunkBytes));
  std::unique_ptr<std::byte[]> buffer;
  std::vector<Keyed> keyed;

  for (std::uint64_t offset = 0; offset < bucket.size; offset += kDeepChunkBytes) {
    if (stop.stop_requested()) return std::nullopt;
    if (!buffer) buffer = std::make_unique_for_overwrite<std::byte[]>(buffer_bytes);
    std::vector<FileSet> next_sets;
    for (const FileSet& set : sets) {
      if (set.size() < 2) continue;
      keyed.clear();
      for (const std::uint32_t file : set) {
        if (stop.stop_requested()) return std::nullopt;
        auto digest = digest_range(bucket.paths[file], bucket.size, offset,
                                   std::span(buffer.get(), buffer_bytes), stop);
        if (digest) keyed.push_back({*digest, file});
      }
      for_each_shared_digest(keyed, [&](const Blake3Digest&, FileSet files) {
        next_sets.push_back(std::move(files));
      });
    }
    sets = std::move(next_sets);
    if (sets.empty()) return std::nullopt;
    if (bucket.size - offset <= kDeepChunkBytes) break;
  }

  Batch batch;
  batch.reserve(sets.size());
  const std::string size_text = std::to_string(bucket.size);
  for (const FileSet& set : sets) {
    batch.push_back(make_group(size_text + "_" + bucket.paths[set.front()], bucket, set));
  }
  return batch;
}

// A rough cost of confirming a bucket, so that the longest ones start first.
std::uint64_t estimated_cost(const SizeBucket& bucket, bool fast) {
  constexpr std::uint64_t kPerFile = 4096;  // opening and closing, in bytes' worth
  const std::uint64_t read = fast ? std::min(bucket.size, kFastPrefixBytes) : bucket.size;
  return saturating_multiply(bucket.paths.size(), read + kPerFile);
}

}  // namespace

namespace {

// Names that are not valid UTF-8 reach us with U+FFFD in place of their bad bytes, so two
// files can share one text, and a real file may bear it too: all of them open that one
// file. Listing it twice would offer the only copy for removal as its own duplicate.
void drop_repeated_replaced_paths(std::vector<std::string>& paths) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::vector<std::string_view> seen;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const bool replaced = paths[i].find(kReplacement) != std::string::npos;
    if (replaced) {
      if (std::find(seen.begin(), seen.end(), paths[i]) != seen.end()) continue;
    }
    if (kept != i) paths[kept] = std::move(paths[i]);
    if (replaced) seen.push_back(paths[kept]);
    ++kept;
  }
  paths.resize(kept);
}

}  // namespace

std::vector<SizeBucket> keep_multi_file_sizes(SizeMap sizes) {
  // By size, and by walk order within a size.
  std::vector<std::pair<std::uint64_t, std::size_t>> order;
  order.reserve(sizes.files_.size());
  for (std::size_t i = 0; i < sizes.files_.size(); ++i) order.emplace_back(sizes.files_[i].size, i);
  std::sort(order.begin(), order.end());

  std::vector<SizeBucket> buckets;
  for (std::size_t first = 0; first < order.size();) {
    std::size_t last = first + 1;
    while (last < order.size() && order[last].first == order[first].first) ++last;
    if (last - first >= 2) {
      SizeBucket bucket{order[first].first, {}};
      bucket.paths.reserve(last - first);
      for (std::size_t i = first; i < last; ++i) {
        bucket.paths.push_back(std::move(sizes.files_[order[i].second].path));
      }
      drop_repeated_replaced_paths(bucket.paths);
      if (bucket.paths.size() >= 2) buckets.push_back(std::move(bucket));
    }
    first = last;
  }
  return buckets;
}

void confirm_duplicates(SizeBucket bucket, std::string_view mode, const ScanStopToken& stop,
                        GroupSender& sender) {
  if (stop.stop_requested()) return;
  std::optional<Batch> batch =
      mode == "fast" ? confirm_fast(bucket, stop) : confirm_deep(bucket, stop);
  // A failed send means the scan no longer listens; the batch just goes.
  if (batch && !batch->empty()) sender.send(std::move(*batch));
}

void hash_buckets_in_parallel(GroupSender sender, std::vector<SizeBucket> buckets, std::string mode,
                              ScanStopToken stop) {
  // Parts take the buckets one by one, longest first, so that no long bucket is left to
  // start last while the other threads have run dry.
  const bool fast = mode == "fast";
  std::vector<std::pair<std::uint64_t, std::size_t>> order;
  order.reserve(buckets.size());
  for (std::size_t i = 0; i < buckets.size(); ++i) {
    order.emplace_back(estimated_cost(buckets[i], fast), i);
  }
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a > b; });

  std::atomic<std::size_t> next{0};
  const std::size_t parts = std::min(pool_concurrency(), buckets.size());
  run_in_parts(parts, [&](std::size_t) {
    GroupSender own = sender;
    for (std::size_t taken = next++; taken < order.size(); taken = next++) {
      try {
        confirm_duplicates(std::move(buckets[order[taken].second]), mode, stop, own);
      } catch (const std::exception&) {
        // Out of memory: this bucket's groups are lost, the others still come.
      }
    }
  });
  sender.release();
}

void start_hashing_job(GroupSender sender, std::vector<SizeBucket> buckets, std::string mode,
                       ScanStopToken stop) {
  spawn_pool_job([sender = std::move(sender), buckets = std::move(buckets), mode = std::move(mode),
                  stop = std::move(stop)]() mutable {
    hash_buckets_in_parallel(std::move(sender), std::move(buckets), std::move(mode),
                             std::move(stop));
  });
}

}  // namespace pairloom::engine
