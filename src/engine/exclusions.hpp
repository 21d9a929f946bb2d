// Folder exclusions: the one test that decides whether a path lies under an entry of the
// user's exclusion list, and the walk that prunes every excluded folder.
//
// An entry is a text prefix, not a path: after lower-casing both (Unicode default mapping),
// a path is excluded when its text begins with the entry's text, byte for byte. Separators,
// trailing separators and dot parts are compared as written.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory_walker.hpp"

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
// Walk errors pass unchanged; an excluded root yields nothing at all.
class FilteredWalk {
 public:
  FilteredWalk(platform::DirectoryWalker walker, ExclusionList exclusions);

  std::optional<platform::WalkItem> next();

 private:
  platform::DirectoryWalker walker_;
  ExclusionMatcher matcher_;
};

FilteredWalk walk_without_excluded(platform::DirectoryWalker walker, ExclusionList exclusions);

}  // namespace pairloom::engine
