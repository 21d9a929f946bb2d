// FolderCache: the folders a job's workers hold open, so that each file is opened by its
// name in its folder rather than by resolving its whole path again. Shared by the workers:
// one set of open folders serves them all, within one bound whatever the number of
// workers, and stays open until the job ends, so that finding a held folder takes no lock.
// A folder is opened by its whole path the first time a file in it is wanted; past the
// bound, files are opened by their whole paths.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/scanned_files.hpp"
#include "platform/open_file_limit.hpp"
#include "platform/read_only_file.hpp"
#include "platform/result.hpp"

namespace pairloom::engine {

class FolderCache {
 public:
  // Two jobs at once (a scan superseded by the next) and the walk stay well below the
  // usual limit of 1,024 open files a process starts with; under a lower limit, a quarter
  // of it leaves the workers room for the files themselves.
  explicit FolderCache(std::size_t capacity = 384)
      : capacity_(std::min(capacity, platform::open_file_limit() / 4)) {
    tables_.reserve(kMostTables);
  }

  // A failure leaves errno as the failed open set it.
  Result<platform::ReadOnlyFile> open(const ScannedFiles& files, ScannedFiles::Id file);

 private:
  // The slots of one table's folders, by folder number.
  struct Slots {
    const ScannedFiles* files;
    std::unique_ptr<std::atomic<const platform::FolderHandle*>[]> held;
  };

  std::atomic<const platform::FolderHandle*>* slot(const ScannedFiles& files,
                                                   ScannedFiles::Id folder);
  const platform::FolderHandle* hold(const ScannedFiles& files, ScannedFiles::Id folder);

  // Past this many tables in one job, files are opened by their whole paths.
  static constexpr std::size_t kMostTables = 64;

  const std::size_t capacity_;
  std::mutex mutex_;           // for the two lists below
  std::vector<Slots> tables_;  // a scan's buckets share one table; buckets made alone do not
  std::vector<std::unique_ptr<platform::FolderHandle>> handles_;
  // Where the last table's slots are, read without the lock.
  std::atomic<const Slots*> last_{nullptr};
};

}  // namespace pairloom::engine
