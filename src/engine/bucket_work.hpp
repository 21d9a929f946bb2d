// What the scheduling and the reading of a bucket's confirmation share (see
// duplicate_confirmation.hpp): one bucket's state while it is confirmed, and the units of
// work its passes are cut into.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "engine/blake3_hasher.hpp"
#include "engine/size_buckets.hpp"

namespace pairloom::engine {

using FileSet = std::vector<std::uint32_t>;
using Digests = std::vector<std::optional<Blake3Digest>>;  // by place in the bucket
// The deep mode only tells ranges apart and never shows a digest: half of one serves, in
// half the room, for buckets of a million files.
using RangeKey = std::array<std::uint8_t, 16>;
using RangeKeys = std::vector<std::optional<RangeKey>>;  // by place in the bucket

inline RangeKey range_key(const Blake3Digest& digest) {
  RangeKey key;
  std::copy_n(digest.begin(), key.size(), key.begin());
  return key;
}

inline std::uint64_t saturating_multiply(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return a * b;
}

// How much the deep mode reads at once: a range is read in a few such reads, each fed to the
// hasher or compared while it is still in the processor's cache, and a worker's buffers
// stay small.
constexpr std::uint64_t kReadBytes = 256 * 1024;
constexpr std::size_t kFilesOpenAhead = 32;

// A stretch of a pair of files to compare: [from, to) of the pass's pair `pair`.
struct Segment {
  std::uint32_t pair;
  std::uint64_t from;
  std::uint64_t to;
};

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

}  // namespace pairloom::engine
