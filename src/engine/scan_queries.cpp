/*
 * Answers the page's questions about the result store: summaries, pages of groups with full paths
 * or with numbered folders, windows of one group's rows, and the copies to act on. Every query on
 * ScannerState holds its mutex for its whole run, since each works on pointers and spans into
 * results.groups. A group passes a type filter by the category of its first file. Paths are a
 * folder prefix plus a name, with each folder's prefix made once per call.
 */
#include "engine/scan_queries.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "engine/format_size.hpp"

namespace pairloom::engine {

namespace {

// `first` is the first file's path or its name alone: the extension is the same.
bool first_file_passes(std::string_view first, FileTypeFilter filter) {
  // A group's category is its first file's alone; a file with no extension is looked up as the
  // empty extension, and the category must appear in the filter word for word.
  const auto extension = file_extension(first);
  const std::string_view category = category_of_extension(extension ? *extension : "");
  return std::find(filter.begin(), filter.end(), category) != filter.end();
}

// Makes the paths of many files: each folder's text is made once, however many of its
// files follow, and each path takes one allocation. A page of large groups holds tens of
// thousands of paths over a few thousand folders.
class PathMaker {
 public:
  explicit PathMaker(const ScannedFiles& files) : files_(files) {}

  std::string path(ScannedFiles::Id file) {
    const ScannedFiles::Id folder = files_.folder_of(file);
    // The first file of a folder inserts an empty entry, which is then filled with the folder's
    // prefix; later files of that folder reuse it.
    auto [place, added] = folders_.try_emplace(folder);
    if (added) place->second = files_.folder_prefix(folder);
    const std::string& prefix = place->second;
    const std::string_view name = files_.name(file);
    std::string path;
    path.reserve(prefix.size() + name.size());
    path = prefix;
    path += name;
    return path;
  }

 private:
  const ScannedFiles& files_;
  std::unordered_map<ScannedFiles::Id, std::string> folders_;
};

}  // namespace

bool group_matches_file_types(const ScanResults& results, const StoredGroup& group,
                              FileTypeFilter filter) {
  // Unlike filter_keeps_category, an empty filter here keeps every group, as does one holding
  // "all"; a group with no files never passes a narrower filter.
  if (filter.empty() || filter_holds_all(filter)) return true;
  if (group.files.empty()) return false;
  return first_file_passes(results.files->name(group.files.front()), filter);
}

std::vector<const StoredGroup*> filter_groups_by_type(const ScanResults& results,
                                                      FileTypeFilter filter) {
  // Pointers into results.groups, valid only while the caller holds the store's mutex and the
  // groups do not change.
  std::vector<const StoredGroup*> passing;
  for (const auto& group : results.groups) {
    if (group_matches_file_types(results, group, filter)) passing.push_back(&group);
  }
  return passing;
}

std::vector<DuplicateGroup> clone_groups(const ScanResults& results,
                                         std::span<const StoredGroup* const> groups) {
  // The page's records: the identities stay in the store, as the page never sees them.
  std::vector<DuplicateGroup> copies;
  if (groups.empty()) return copies;
  copies.reserve(groups.size());
  // One PathMaker serves the whole page, so a folder shared by several groups has its text made
  // once.
  PathMaker paths(*results.files);
  for (const StoredGroup* group : groups) {
    DuplicateGroup& copy = copies.emplace_back(DuplicateGroup{group->hash_or_name,
                                                              group->file_size,
                                                              group->total_wasted_size,
                                                              group->sizeStr,
                                                              {},
                                                              group->same_file_rows});
    copy.files.reserve(group->files.size());
    for (const ScannedFiles::Id file : group->files) copy.files.push_back(paths.path(file));
  }
  return copies;
}

ScanSummary summarize_results(const std::optional<ScanResults>& results, FileTypeFilter filter) {
  // With no results yet, the summary is zeros and the text "0 KB".
  if (!results) return ScanSummary{0, "0 KB", 0};
  ScanSummary summary;
  for (const auto& group : results->groups) {
    if (!group_matches_file_types(*results, group, filter)) continue;
    summary.totalWastedBytes += group.total_wasted_size;
    ++summary.totalGroups;
  }
  summary.totalWastedStr = format_size(summary.totalWastedBytes);
  return summary;
}

ScanSummary get_scan_summary(ScannerState& state, FileTypeFilter filter) {
  // Held for the whole count, so a merge cannot change the groups in the middle of it.
  std::lock_guard lock(state.mutex);
  return summarize_results(state.results, filter);
}

namespace {

// The passing groups of one page; empty past the end, however large the numbers.
std::span<const StoredGroup* const> page_of(std::span<const StoredGroup* const> passing,
                                            std::uint64_t page, std::uint64_t page_size) {
  const std::uint64_t length = passing.size();
  // Pages count from 1; page 0 is read as page 1.
  const std::uint64_t index = std::max<std::uint64_t>(page, 1) - 1;
  // Guards index * page_size against overflow: a page number that large gives an empty page
  // instead of wrapping.
  if (page_size != 0 && index > std::numeric_limits<std::uint64_t>::max() / page_size) return {};
  const std::uint64_t first = index * page_size;
  if (first >= length) return {};
  // The page size is compared with what remains rather than added, so first + page_size cannot
  // overflow. Example: 120 passing groups, page 3, size 50: index 2, first 100, 20 remain, so
  // groups 100 to 119 are returned. A page size of 0 gives an empty page.
  const std::uint64_t end = page_size > length - first ? length : first + page_size;
  return passing.subspan(first, end - first);
}

}  // namespace

std::vector<DuplicateGroup> get_scan_page(ScannerState& state, std::uint64_t page,
                                          std::uint64_t page_size, FileTypeFilter filter) {
  std::lock_guard lock(state.mutex);
  if (!state.results) return {};
  const auto passing = filter_groups_by_type(*state.results, filter);
  return clone_groups(*state.results, page_of(passing, page, page_size));
}

namespace {

// Numbers the folders of a page as its files are added: each folder's text is made once.
class FolderNumbering {
 public:
  // Every folder starts unnumbered, and numbers are given in order of first use on the page.
  explicit FolderNumbering(FolderedPage& page)
      : page_(page), numbers_(page.files->folder_count(), kUnnumbered) {}

  void add(FolderedGroup& out, std::span<const ScannedFiles::Id> files) {
    const ScannedFiles& scanned = *page_.files;
    out.folders.reserve(out.folders.size() + files.size());
    out.names.reserve(out.names.size() + files.size());
    for (const ScannedFiles::Id file : files) {
      const ScannedFiles::Id folder = scanned.folder_of(file);
      // Example: files in folders 7, 3, 7 give the page folders [prefix of 7, prefix of 3] and the
      // numbers 0, 1, 0.
      std::uint32_t& number = numbers_[folder];
      if (number == kUnnumbered) {
        number = static_cast<std::uint32_t>(page_.folders.size());
        page_.folders.push_back(scanned.folder_prefix(folder));
      }
      out.folders.push_back(number);
      out.names.push_back(scanned.name(file));
    }
  }

 private:
  static constexpr std::uint32_t kUnnumbered = std::numeric_limits<std::uint32_t>::max();
  FolderedPage& page_;
  // Each folder's number on the page, by the folder's own.
  std::vector<std::uint32_t> numbers_;
};

// The record of the group's files [from, from + count), clamped to its end, which the
// caller adds to it.
FolderedGroup foldered_record(const StoredGroup& group, std::uint64_t from, std::uint64_t count) {
  // The record carries the group's whole file count and, in further_names, the count of all its
  // same-file rows; only the rows inside the window are listed.
  FolderedGroup record{group.hash_or_name,
                       group.file_size,
                       group.total_wasted_size,
                       group.sizeStr,
                       group.files.size(),
                       {},
                       {}};
  record.further_names = group.same_file_rows.size();
  if (group.same_file_rows.empty() || from >= group.files.size()) return record;
  // The min() keeps from + count from overflowing. Rows stay indices into the whole group, not
  // counted from `from`. Example: 10 files, from 8, count 5: end is 10, and of rows 3 and 9 only 9
  // is kept.
  const std::uint64_t end = from + std::min<std::uint64_t>(count, group.files.size() - from);
  for (const std::uint32_t row : group.same_file_rows) {
    if (row >= from && row < end) record.same_file_rows.push_back(row);
  }
  return record;
}

// The files [from, from + count) of a group, clamped to its end.
std::span<const ScannedFiles::Id> rows_of(const StoredGroup& group, std::uint64_t from,
                                          std::uint64_t count) {
  const std::span<const ScannedFiles::Id> files = group.files;
  if (from >= files.size()) return {};
  return files.subspan(from, std::min<std::uint64_t>(count, files.size() - from));
}

}  // namespace

FolderedPage get_scan_page_by_folder(ScannerState& state, std::uint64_t page,
                                     std::uint64_t page_size, FileTypeFilter filter,
                                     std::uint64_t rows_per_group) {
  std::lock_guard lock(state.mutex);
  FolderedPage foldered;
  // Set even for an empty answer, so that the answer is tied to the scan that was current when it
  // was made.
  foldered.generation = state.generation.load();
  if (!state.results) return foldered;
  const ScanResults& results = *state.results;
  const auto passing = filter_groups_by_type(results, filter);
  const auto groups = page_of(passing, page, page_size);
  if (groups.empty()) return foldered;
  // Set before FolderNumbering is made, because its constructor reads the table's folder count
  // through it.
  foldered.files = results.files;
  // One numbering covers every group of the page, so each folder appears once in foldered.folders.
  FolderNumbering numbering(foldered);
  foldered.groups.reserve(groups.size());
  for (const StoredGroup* group : groups) {
    // Only the first rows_per_group files of each group are listed; get_group_rows returns later
    // windows.
    numbering.add(foldered.groups.emplace_back(foldered_record(*group, 0, rows_per_group)),
                  rows_of(*group, 0, rows_per_group));
  }
  return foldered;
}

std::optional<FolderedPage> get_group_rows(ScannerState& state, const GroupName& name,
                                           std::uint64_t from, std::uint64_t count) {
  std::lock_guard lock(state.mutex);
  // A name from an older scan finds nothing, because the store's generation has moved on.
  if (!state.results || state.generation.load() != name.generation) return std::nullopt;
  const ScanResults& results = *state.results;
  // The group is found by size, file count and hash_or_name; the first match wins.
  const auto found = std::find_if(results.groups.begin(), results.groups.end(), [&](const auto& g) {
    return g.file_size == name.file_size && g.files.size() == name.file_count &&
           g.hash_or_name == name.hash_or_name;
  });
  if (found == results.groups.end()) return std::nullopt;
  FolderedPage rows;
  rows.generation = name.generation;
  rows.files = results.files;
  FolderNumbering numbering(rows);
  numbering.add(rows.groups.emplace_back(foldered_record(*found, from, count)),
                rows_of(*found, from, count));
  return rows;
}

std::vector<std::string> get_all_duplicates(ScannerState& state, FileTypeFilter filter) {
  return duplicates_except(state, filter, {});
}

namespace {

// Whether the copies of `group` are among every duplicate of `filter` (and `only`).
bool copies_count(const ScanResults& results, const StoredGroup& group, FileTypeFilter filter,
                  std::optional<std::span<const GroupKey>> only) {
  // When `only` is given it must be sorted for binary_search; nullopt lets every group through,
  // and an empty span lets none through.
  if (group.distinct_files() < 2 || !group_matches_file_types(results, group, filter)) return false;
  return !only || std::binary_search(only->begin(), only->end(),
                                     GroupKey{group.hash_or_name, group.file_size});
}

}  // namespace

std::uint64_t count_duplicates(const ScanResults& results, FileTypeFilter filter,
                               std::optional<std::span<const GroupKey>> only) {
  std::uint64_t count = 0;
  for (const auto& group : results.groups) {
    if (copies_count(results, group, filter, only)) {
      // The files before first_copy() are not counted: a group of 5 files whose first_copy() is 1
      // adds 4.
      count += group.files.size() - group.first_copy();
    }
  }
  return count;
}

std::uint64_t count_duplicates(ScannerState& state, FileTypeFilter filter) {
  std::lock_guard lock(state.mutex);
  return state.results ? count_duplicates(*state.results, filter) : 0;
}

void for_each_duplicate_except(const ScanResults& results, FileTypeFilter filter,
                               std::span<const std::string> except,
                               std::optional<std::span<const GroupKey>> only,
                               const std::function<void(std::size_t, ScannedFiles::Id)>& visit) {
  if (results.groups.empty()) return;
  std::optional<PathMaker> maker;
  // Paths are built only when there are exceptions to compare. `except` must be sorted, and a path
  // is skipped only on an exact, byte-for-byte match.
  if (!except.empty()) maker.emplace(*results.files);
  for (std::size_t g = 0; g < results.groups.size(); ++g) {
    const auto& group = results.groups[g];
    if (!copies_count(results, group, filter, only)) continue;
    for (std::size_t i = group.first_copy(); i < group.files.size(); ++i) {
      if (maker && std::binary_search(except.begin(), except.end(), maker->path(group.files[i]))) {
        continue;
      }
      // visit receives the group's index in results.groups together with the file.
      visit(g, group.files[i]);
    }
  }
}

std::vector<std::string> duplicates_except(ScannerState& state, FileTypeFilter filter,
                                           std::span<const std::string> except,
                                           std::optional<std::span<const GroupKey>> only) {
  std::lock_guard lock(state.mutex);
  std::vector<std::string> paths;
  if (!state.results || state.results->groups.empty()) return paths;
  const ScanResults& results = *state.results;
  PathMaker maker(*results.files);
  // The callback runs with the store's mutex still held.
  for_each_duplicate_except(results, filter, except, only, [&](std::size_t, ScannedFiles::Id file) {
    paths.push_back(maker.path(file));
  });
  return paths;
}

// Only sets the flag; the scan thread acts on it at its next check, and a repeated call changes
// nothing.
void cancel_scan(CancelFlag& flag) {
  (void)flag.value.exchange(true);
}

}  // namespace pairloom::engine
