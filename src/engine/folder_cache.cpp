/*
 * Opens a job's files by name inside held folder handles, and by their whole paths whenever no
 * slot table or handle can be had. Each ScannedFiles table gets one atomic slot per folder.
 * Handles are published with release stores and read with acquire loads, so a worker that sees a
 * pointer also sees an opened handle.
 */
#include "engine/folder_cache.hpp"

#include <string>
#include <utility>

namespace pairloom::engine {

using platform::FolderHandle;
using platform::ReadOnlyFile;

Result<ReadOnlyFile> FolderCache::open(const ScannedFiles& files, ScannedFiles::Id file) {
  if (const FolderHandle* folder = hold(files, files.folder_of(file))) {
    return ReadOnlyFile::open_in(*folder, files.name(file).data());
  }
  return ReadOnlyFile::open(files.path(file));
}

std::atomic<const FolderHandle*>* FolderCache::slot(const ScannedFiles& files,
                                                    ScannedFiles::Id folder) {
  const Slots* last = last_.load(std::memory_order_acquire);
  // Fast path: if the table used last is this one, no lock is taken; otherwise the tables are
  // searched under the lock and `last_` is pointed at the match.
  if (last == nullptr || last->files != &files) {
    std::lock_guard lock(mutex_);
    last = nullptr;
    for (const Slots& slots : tables_) {
      if (slots.files == &files) last = &slots;
    }
    if (last == nullptr) {
      // Never moved once made, as `tables_` never grows past what it reserved.
      if (tables_.size() == tables_.capacity()) return nullptr;
      tables_.push_back(
          {&files, std::make_unique<std::atomic<const FolderHandle*>[]>(files.folder_count())});
      last = &tables_.back();
    }
    last_.store(last, std::memory_order_release);
  }
  return &last->held[folder];
}

const FolderHandle* FolderCache::hold(const ScannedFiles& files, ScannedFiles::Id folder) {
  std::atomic<const FolderHandle*>* held = slot(files, folder);
  if (held == nullptr) return nullptr;
  if (const FolderHandle* handle = held->load(std::memory_order_acquire)) return handle;
  {
    std::lock_guard lock(mutex_);
    // The bound is checked before the open, so a worker past it goes straight to the whole path.
    if (handles_.size() >= capacity_) return nullptr;
  }
  // Opened outside the lock, so that other workers go on meanwhile.
  Result<FolderHandle> opened = FolderHandle::open(files.folder_path(folder));
  if (!opened) return nullptr;
  std::lock_guard lock(mutex_);
  // Another worker may have filled the slot while this one was opening; that handle wins, and the
  // one opened here is dropped.
  if (const FolderHandle* handle = held->load(std::memory_order_acquire)) return handle;
  // Kept behind unique_ptr so that a published address stays put when `handles_` grows.
  handles_.push_back(std::make_unique<FolderHandle>(std::move(*opened)));
  held->store(handles_.back().get(), std::memory_order_release);
  return handles_.back().get();
}

}  // namespace pairloom::engine
