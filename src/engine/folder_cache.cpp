#include "engine/folder_cache.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace pairloom::engine {

using platform::FolderHandle;
using platform::ReadOnlyFile;

Result<ReadOnlyFile> FolderCache::open(const ScannedFiles& files, ScannedFiles::Id file) {
  if (files_ != &files) {
    held_.clear();
    files_ = &files;
  }
  if (const FolderHandle* folder = hold(files, files.folder_of(file))) {
    return ReadOnlyFile::open_in(*folder, std::string(files.name(file)));
  }
  return ReadOnlyFile::open(files.path(file));
}

const FolderHandle* FolderCache::find(ScannedFiles::Id folder) {
  for (const auto& held : held_) {
    if (held->folder == folder) {
      held->used = ++clock_;
      return &held->handle;
    }
  }
  return nullptr;
}

const FolderHandle* FolderCache::keep(ScannedFiles::Id folder, FolderHandle handle) {
  if (held_.size() >= capacity_) {
    auto least = std::min_element(held_.begin(), held_.end(), [](const auto& a, const auto& b) {
      return a->used < b->used;
    });
    held_.erase(least);
  }
  held_.push_back(std::make_unique<Held>(Held{folder, ++clock_, std::move(handle)}));
  return &held_.back()->handle;
}

// Opens the folders between the nearest held ancestor (or the folder given whole) and
// `folder`, top down. Nothing when one of them cannot be opened.
const FolderHandle* FolderCache::hold(const ScannedFiles& files, ScannedFiles::Id folder) {
  std::vector<ScannedFiles::Id> missing;
  const FolderHandle* base = nullptr;
  for (ScannedFiles::Id at = folder; at != ScannedFiles::kNoFolder; at = files.parent_of(at)) {
    base = find(at);
    if (base != nullptr) break;
    missing.push_back(at);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    const std::string name(files.folder_name(*it));
    Result<FolderHandle> opened =
        base == nullptr ? FolderHandle::open(name) : FolderHandle::open_below(*base, name);
    if (!opened) return nullptr;
    base = keep(*it, std::move(*opened));
  }
  return base;
}

}  // namespace pairloom::engine
