// Queries over the result store: the type filter of groups, filtered summaries, pages and
// the selection of every duplicate. The functions taking a ScannerState hold its lock for
// their whole computation and return copies.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/file_category.hpp"
#include "engine/scan_results.hpp"

namespace pairloom::engine {

// Only the group's first file decides; an empty filter or one holding "all" passes all.
bool group_matches_file_types(const ScanResults& results, const StoredGroup& group,
                              FileTypeFilter filter);

std::vector<const StoredGroup*> filter_groups_by_type(const ScanResults& results,
                                                      FileTypeFilter filter);

// The page's records of the groups, their paths made as text.
std::vector<DuplicateGroup> clone_groups(const ScanResults& results,
                                         std::span<const StoredGroup* const> groups);

// The summary of results already locked by the caller ("0 KB" when there are none).
ScanSummary summarize_results(const std::optional<ScanResults>& results, FileTypeFilter filter);

ScanSummary get_scan_summary(ScannerState& state, FileTypeFilter filter);

// Pages count from 1, and 0 counts as 1; bounds beyond the 64-bit range give an empty page.
std::vector<DuplicateGroup> get_scan_page(ScannerState& state, std::uint64_t page,
                                          std::uint64_t page_size, FileTypeFilter filter);

// A page whose paths are split at their last separator: each folder's text once, and each
// file as the number of its folder and its name. The tens of thousands of paths of a page of
// large groups share a few thousand folders, so the page's reply is a third as long.
struct FolderedGroup {
  std::string hash_or_name;
  std::uint64_t file_size = 0;
  std::uint64_t total_wasted_size = 0;
  std::string sizeStr;
  std::uint64_t file_count = 0;         // the whole group's, however few files are carried
  std::vector<std::uint32_t> folders;   // per file, its folder in FolderedPage::folders
  std::vector<std::string_view> names;  // per file, its name, held by FolderedPage::files
  // Of the files carried, those naming the same file as the one above, by place in the
  // whole group.
  std::vector<std::uint32_t> same_file_rows = {};
  std::uint64_t further_names = 0;  // the whole group's: file_count less its distinct files
};

struct FolderedPage {
  std::shared_ptr<const ScannedFiles> files;  // keeps the names alive
  // Each ends with the separator that joins a name to it: a file's path is its folder's
  // text followed by its name.
  std::vector<std::string> folders;
  std::vector<FolderedGroup> groups;
  std::uint64_t generation = 0;  // the scan whose results these are
};

// The groups of get_scan_page, in that form, each with at most `rows_per_group` of its files
// (its first ones): a page need hold only the rows it can show.
FolderedPage get_scan_page_by_folder(
    ScannerState& state, std::uint64_t page, std::uint64_t page_size, FileTypeFilter filter,
    std::uint64_t rows_per_group = std::numeric_limits<std::uint64_t>::max());

// A group as a page names it. The scan's generation and the file count show that the results
// have not changed since the page was made: an action takes files out of groups, and a new
// scan takes the next generation.
struct GroupName {
  std::string hash_or_name;
  std::uint64_t file_size = 0;
  std::uint64_t file_count = 0;
  std::uint64_t generation = 0;
};

// Up to `count` files of the named group from its file `from`, as a page of that one group;
// none when the results no longer hold that group.
std::optional<FolderedPage> get_group_rows(ScannerState& state, const GroupName& group,
                                           std::uint64_t from, std::uint64_t count);

// Every path but those of the first file of each passing group, group by group in store
// order.
std::vector<std::string> get_all_duplicates(ScannerState& state, FileTypeFilter filter);

// How many paths get_all_duplicates would give, without making them.
std::uint64_t count_duplicates(ScannerState& state, FileTypeFilter filter);

// A group by its key and file size, which tell the groups of one scan apart.
struct GroupKey {
  std::string hash_or_name;
  std::uint64_t file_size = 0;
  auto operator<=>(const GroupKey&) const = default;
};

// The files of get_all_duplicates for `filter`, less those whose path is in `except` (a
// sorted list), in the same order; with `only`, of those groups alone (a sorted list). The
// page holds a selection of every duplicate in this form rather than as the paths
// themselves. `visit` takes each file's group (its place in `results.groups`) and number;
// the caller holds the lock. No path is made unless `except` holds some.
void for_each_duplicate_except(const ScanResults& results, FileTypeFilter filter,
                               std::span<const std::string> except,
                               std::optional<std::span<const GroupKey>> only,
                               const std::function<void(std::size_t, ScannedFiles::Id)>& visit);

// How many files for_each_duplicate_except would visit with no `except`, group by group
// rather than file by file; the caller holds the lock.
std::uint64_t count_duplicates(const ScanResults& results, FileTypeFilter filter,
                               std::optional<std::span<const GroupKey>> only = std::nullopt);

// The same as paths.
std::vector<std::string> duplicates_except(
    ScannerState& state, FileTypeFilter filter, std::span<const std::string> except,
    std::optional<std::span<const GroupKey>> only = std::nullopt);

void cancel_scan(CancelFlag& flag);

}  // namespace pairloom::engine
