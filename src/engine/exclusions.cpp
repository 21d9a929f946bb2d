#include "engine/exclusions.hpp"

#include <filesystem>
#include <variant>

#include "engine/lower_case.hpp"
#include "platform/utf8.hpp"

namespace pairloom::engine {
namespace {

void lower_path_into(std::string_view path, std::string& out) {
  if (is_valid_utf8(path)) {
    to_lower_into(path, out);
  } else {
    to_lower_into(to_valid_utf8(path), out);
  }
}

bool is_separator(char c) {
  return c == '/' || c == std::filesystem::path::preferred_separator;
}

// An entry names a folder: it covers that folder and what lies below it, never a sibling
// whose name only begins the same. An entry that ends in a separator covers what lies below.
bool covers(std::string_view path, std::string_view entry) {
  if (!path.starts_with(entry)) return false;
  if (entry.empty() || is_separator(entry.back()) || path.size() == entry.size()) return true;
  return is_separator(path[entry.size()]);
}

}  // namespace

ExclusionMatcher::ExclusionMatcher(ExclusionList exclusions) {
  lowered_entries_.reserve(exclusions.size());
  for (const std::string& entry : exclusions) {
    lowered_entries_.push_back(to_lower(to_valid_utf8(entry)));
  }
}

bool ExclusionMatcher::excludes(std::string_view path) {
  if (lowered_entries_.empty()) return false;
  lower_path_into(path, lowered_path_);
  const std::string_view lowered(lowered_path_);
  for (const std::string& entry : lowered_entries_) {
    if (covers(lowered, entry)) return true;
  }
  return false;
}

bool is_excluded(std::string_view path, ExclusionList exclusions) {
  return ExclusionMatcher(exclusions).excludes(path);
}

FilteredWalk::FilteredWalk(platform::DirectoryWalker walker, ExclusionList exclusions,
                           std::optional<platform::TrashFolderTest> trash)
    : walker_(std::move(walker)), matcher_(exclusions), trash_(std::move(trash)) {}

bool FilteredWalk::left_out(const platform::WalkEntry& entry) {
  if (matcher_.excludes(entry.path)) return true;
  return trash_ && entry.depth > 0 && entry.is_directory() && trash_->is_trash(entry);
}

std::optional<platform::WalkItem> FilteredWalk::next() {
  for (;;) {
    std::optional<platform::WalkItem> item = walker_.next();
    if (!item.has_value()) return item;
    const auto* entry = std::get_if<platform::WalkEntry>(&*item);
    if (entry == nullptr || !left_out(*entry)) return item;
    // Also for a root that is a link to a folder, which the walker would list.
    walker_.skip_current_dir();
  }
}

FilteredWalk walk_without_excluded(platform::DirectoryWalker walker, ExclusionList exclusions,
                                   std::optional<platform::TrashFolderTest> trash) {
  return FilteredWalk(std::move(walker), exclusions, std::move(trash));
}

}  // namespace pairloom::engine
