// Folder exclusions: the one test that decides whether a path lies under an entry of the
// user's exclusion list, and the walk that prunes every excluded folder.
//
// An entry names a folder. After lower-casing both (Unicode default mapping), a path is
// excluded when its text is the entry's text, byte for byte, or begins with it followed by a
// separator: the folder and what lies below it, never a sibling such as proj-old for proj.
// An entry that ends in a separator excludes only what lies below it; an empty entry
// excludes everything. Dot parts are compared as written.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory_walker.hpp"
#include "platform/trash_folders.hpp"

namespace pairloom::engine {

using ExclusionList = std::span<const std::string>;

// `path` is the system's bytes; invalid UTF-8 counts as U+FFFD. Pure; thread-safe.
bool is_excluded(std::string_view path, ExclusionList exclusions);

// The exclusion list lower-cased once, for testing many paths against it.
class ExclusionMatcher {
 public:
  explicit ExclusionMatcher(ExclusionList exclusions);

  // The same answer as is_excluded(path, exclusions).
  bool excludes(std::string_view path);

  bool empty() const { return lowered_entries_.empty(); }

 private:
  std::vector<std::string> lowered_entries_;
  std::string lowered_path_;  // reused from one test to the next
};

// A walk with every excluded entry removed; below an excluded folder nothing is listed.
// Walk errors pass unchanged; an excluded root yields nothing at all. Given a trash test,
// the trash folders below the root are left out the same way; a root in a trash is walked.
class FilteredWalk {
 public:
  FilteredWalk(platform::DirectoryWalker walker, ExclusionList exclusions,
               std::optional<platform::TrashFolderTest> trash);

  std::optional<platform::WalkItem> next();

 private:
  bool left_out(const platform::WalkEntry& entry);

  platform::DirectoryWalker walker_;
  ExclusionMatcher matcher_;
  std::optional<platform::TrashFolderTest> trash_;
};

FilteredWalk walk_without_excluded(platform::DirectoryWalker walker, ExclusionList exclusions,
                                   std::optional<platform::TrashFolderTest> trash = {});

}  // namespace pairloom::engine
