// Queries over the result store: the type filter of groups, filtered summaries, pages and
// the selection of every duplicate. The functions taking a ScannerState hold its lock for
// their whole computation and return copies.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/file_category.hpp"
#include "engine/scan_results.hpp"

namespace pairloom::engine {

// Only the group's first file decides; an empty filter or one holding "all" passes all.
bool group_matches_file_types(const DuplicateGroup& group, FileTypeFilter filter);

std::vector<const DuplicateGroup*> filter_groups_by_type(const std::vector<DuplicateGroup>& groups,
                                                         FileTypeFilter filter);

std::vector<DuplicateGroup> clone_groups(std::span<const DuplicateGroup* const> groups);

// The summary of results already locked by the caller ("0 KB" when there are none).
ScanSummary summarize_results(const std::optional<ScanResults>& results, FileTypeFilter filter);

ScanSummary get_scan_summary(ScannerState& state, FileTypeFilter filter);

// Pages count from 1, and 0 counts as 1; bounds beyond the 64-bit range give an empty page.
std::vector<DuplicateGroup> get_scan_page(ScannerState& state, std::uint64_t page,
                                          std::uint64_t page_size, FileTypeFilter filter);

// Every path but the first of each passing group, group by group in store order.
std::vector<std::string> get_all_duplicates(ScannerState& state, FileTypeFilter filter);

void cancel_scan(CancelFlag& flag);

}  // namespace pairloom::engine
