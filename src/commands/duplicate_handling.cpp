#include "commands/duplicate_handling.hpp"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "commands/duplicate_actions.hpp"
#include "engine/format_size.hpp"
#include "engine/scan_queries.hpp"
#include "platform/file_metadata.hpp"
#include "platform/path_text.hpp"

namespace pairloom {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The selected paths whose first group passes the filter, in the request's order; a path
// given twice is taken twice. Called with the store locked.
std::vector<std::string> collect_selected(const engine::ScanResults& results,
                                          const DuplicateRequest& request) {
  // Each path to the first group holding it, so that the lookup costs one pass over the store.
  std::unordered_map<std::string_view, const engine::DuplicateGroup*> first_group;
  for (const auto& group : results.groups) {
    for (const auto& file : group.files) first_group.try_emplace(file, &group);
  }
  std::vector<std::string> selected;
  for (const auto& path : request.paths) {
    const auto found = first_group.find(path);
    if (found != first_group.end() &&
        engine::group_matches_file_types(*found->second, request.file_types)) {
      selected.push_back(path);
    }
  }
  return selected;
}

// Called with the store locked: drops the gone paths, recomputes the wasted sizes and drops
// the groups left with fewer than two files, keeping the order of the rest.
void prune_groups(engine::ScanResults& results, const std::vector<std::string>& gone) {
  const std::unordered_set<std::string_view> gone_set(gone.begin(), gone.end());
  for (auto& group : results.groups) {
    std::erase_if(group.files, [&](const std::string& file) { return gone_set.contains(file); });
    if (group.files.size() >= 2) {
      group.total_wasted_size = group.file_size * (group.files.size() - 1);
      group.sizeStr = format_size(group.total_wasted_size);
    }
  }
  std::erase_if(results.groups, [](const engine::DuplicateGroup& g) { return g.files.size() < 2; });
}

}  // namespace

Result<engine::ScanSummary> handle_duplicates(engine::ScannerState& state,
                                              const DuplicateRequest& request) {
  std::vector<std::string> selected;
  {
    std::lock_guard lock(state.mutex);
    if (state.results) selected = collect_selected(*state.results, request);
  }

  std::vector<std::string> gone;
  for (const auto& path : selected) {
    const auto file = platform::path_from_text(path);
    switch (platform::path_presence(file)) {
      case platform::PathPresence::absent:
        // A name that was not valid UTF-8 reached the store with U+FFFD in its place, so
        // its text names no file even while the file is still there.
        if (path.find(kReplacementCharacter) == std::string::npos) gone.push_back(path);
        break;
      case platform::PathPresence::present:
        if (carry_out_duplicate_action(request.action, file, request.destination_folder)) {
          gone.push_back(path);
        }
        break;
      case platform::PathPresence::unknown:
        break;
    }
  }

  std::lock_guard lock(state.mutex);
  if (!state.results) return Failure{std::string(kNoActiveScanText)};
  prune_groups(*state.results, gone);
  return engine::summarize_results(state.results, request.file_types);
}

}  // namespace pairloom
