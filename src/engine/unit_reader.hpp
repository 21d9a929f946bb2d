// The reading of one unit of a bucket's confirmation: its files read and digested, or its
// segments of pairs compared byte for byte, each result in the bucket's own slot, and the
// descriptors that takes, waited for while they are short. The scheduling of the units is
// in duplicate_confirmation.cpp.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/bucket_work.hpp"
#include "engine/duplicate_confirmation.hpp"
#include "engine/folder_cache.hpp"
#include "engine/scan_counters.hpp"
#include "engine/scan_stop.hpp"
#include "platform/open_file_limit.hpp"
#include "platform/read_only_file.hpp"

namespace pairloom::engine {

class UnitReader {
 public:
  using ReadOnlyFile = platform::ReadOnlyFile;

  // `stop_all` ends the scheduling at once, for a job starved of descriptors.
  UnitReader(bool fast, const ScanStopToken& stop, JobOutcome* outcome, ScanCounters* counters,
             std::function<void()> stop_all)
      : fast_(fast),
        stop_(stop),
        outcome_(outcome),
        counters_(counters),
        stop_all_(std::move(stop_all)) {}

  // Reads the unit's files or compares its segments, and counts what it did. `other` is the
  // buffer of a pair's second file (deep mode).
  void run(const Unit& unit, std::span<std::byte> buffer, std::span<std::byte> other,
           FolderCache& folders, std::vector<std::optional<ReadOnlyFile>>& opened);

  // The scan stopped, or the job starved.
  bool stopping() const;

 private:
  void count(const Unit& unit) const;
  void read(const Unit& unit, std::span<std::byte> buffer,
            std::vector<std::optional<ReadOnlyFile>>& opened, FolderCache& folders);
  void digest_held(BucketWork& work, std::size_t from,
                   std::vector<std::optional<ReadOnlyFile>>& held, std::span<std::byte> buffer);
  bool open_file(const BucketWork& work, std::uint32_t file, FolderCache& folders, bool may_wait,
                 std::optional<ReadOnlyFile>& opened);
  void starve(int error);
  void compare(const Unit& unit, std::span<std::byte> one, std::span<std::byte> other,
               FolderCache& folders, std::vector<std::optional<ReadOnlyFile>>& opened);
  template <class LetGo>
  void open_pair(const BucketWork& work, const FileSet& pair, FolderCache& folders,
                 std::optional<ReadOnlyFile>& a, std::optional<ReadOnlyFile>& b,
                 const std::vector<std::optional<ReadOnlyFile>>& opened, LetGo let_held_go);
  void compare_held(BucketWork& work, std::size_t from,
                    std::vector<std::optional<ReadOnlyFile>>& held, std::span<std::byte> one,
                    std::span<std::byte> other);
  void compare_segment(BucketWork& work, const Segment& segment, std::optional<ReadOnlyFile>& first,
                       std::optional<ReadOnlyFile>& second, std::span<std::byte> one,
                       std::span<std::byte> other);
  bool segment_matches(const BucketWork& work, const Segment& segment,
                       const std::atomic<bool>& differs, ReadOnlyFile& first, ReadOnlyFile& second,
                       std::span<std::byte> one, std::span<std::byte> other);
  void digest(BucketWork& work, std::size_t read, std::optional<ReadOnlyFile>& file,
              std::span<std::byte> buffer);

  const bool fast_;
  const ScanStopToken& stop_;
  JobOutcome* const outcome_;
  ScanCounters* const counters_;
  std::function<void()> stop_all_;
  // The workers at work, for telling when waiting for a descriptor is in vain.
  platform::DescriptorWaits waits_;
  std::atomic<bool> starved_ = false;
};

}  // namespace pairloom::engine
