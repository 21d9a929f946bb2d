// FolderCache: the folders a job's workers hold open, so that each file is opened by its
// name in its folder rather than by resolving its whole path again. Shared by the workers:
// one set of open folders serves them all, within one bound whatever the number of
// workers. A folder is opened by its whole path the first time a file in it is wanted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "engine/scanned_files.hpp"
#include "platform/read_only_file.hpp"
#include "platform/result.hpp"

namespace pairloom::engine {

class FolderCache {
 public:
  explicit FolderCache(std::size_t capacity = 512) : capacity_(capacity) {}

  // Where its folder cannot be held open, the file is opened by its whole path.
  Result<platform::ReadOnlyFile> open(const ScannedFiles& files, ScannedFiles::Id file);

 private:
  struct Key {
    const ScannedFiles* files;
    ScannedFiles::Id folder;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const {
      return std::hash<const void*>()(key.files) ^ (std::size_t{key.folder} * 0x9E3779B97F4A7C15u);
    }
  };
  // A handle stays open while a worker opens a file in it, even if the cache lets it go.
  using Handle = std::shared_ptr<const platform::FolderHandle>;

  Handle hold(const ScannedFiles& files, ScannedFiles::Id folder);

  const std::size_t capacity_;
  std::mutex mutex_;
  std::unordered_map<Key, Handle, KeyHash> held_;
};

}  // namespace pairloom::engine
