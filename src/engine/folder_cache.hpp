// FolderCache: a worker's open folders of a scan, so that each file is opened by its name in
// its folder, not by resolving its whole path again. Holds a few folders, letting go of the
// one used least recently; a folder missing from it is opened below its nearest held
// ancestor. Belongs to one thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/scanned_files.hpp"
#include "platform/read_only_file.hpp"
#include "platform/result.hpp"

namespace pairloom::engine {

class FolderCache {
 public:
  // At least two.
  explicit FolderCache(std::size_t capacity = 64) : capacity_(std::max<std::size_t>(capacity, 2)) {}

  // Where its folder cannot be held open, the file is opened by its whole path.
  Result<platform::ReadOnlyFile> open(const ScannedFiles& files, ScannedFiles::Id file);

 private:
  struct Held {
    ScannedFiles::Id folder;
    std::uint64_t used;
    platform::FolderHandle handle;
  };

  const platform::FolderHandle* find(ScannedFiles::Id folder);
  const platform::FolderHandle* hold(const ScannedFiles& files, ScannedFiles::Id folder);
  const platform::FolderHandle* keep(ScannedFiles::Id folder, platform::FolderHandle handle);

  std::size_t capacity_;
  const ScannedFiles* files_ = nullptr;  // whose folders are held
  // Each where it stays until let go, so that a handle found is not moved by keeping another.
  std::vector<std::unique_ptr<Held>> held_;
  std::uint64_t clock_ = 0;
};

}  // namespace pairloom::engine
