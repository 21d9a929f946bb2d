#include "engine/folder_cache.hpp"

#include <string>
#include <utility>

namespace pairloom::engine {

using platform::FolderHandle;
using platform::ReadOnlyFile;

Result<ReadOnlyFile> FolderCache::open(const ScannedFiles& files, ScannedFiles::Id file) {
  if (const Handle folder = hold(files, files.folder_of(file))) {
    return ReadOnlyFile::open_in(*folder, std::string(files.name(file)));
  }
  return ReadOnlyFile::open(files.path(file));
}

FolderCache::Handle FolderCache::hold(const ScannedFiles& files, ScannedFiles::Id folder) {
  const Key key{&files, folder};
  {
    std::lock_guard lock(mutex_);
    const auto found = held_.find(key);
    if (found != held_.end()) return found->second;
  }
  // Opened outside the lock, so that other workers go on meanwhile.
  Result<FolderHandle> opened = FolderHandle::open(files.folder_path(folder));
  if (!opened) return nullptr;
  auto handle = std::make_shared<const FolderHandle>(std::move(*opened));
  std::lock_guard lock(mutex_);
  if (held_.size() >= capacity_) held_.erase(held_.begin());
  return held_.try_emplace(key, std::move(handle)).first->second;
}

}  // namespace pairloom::engine
