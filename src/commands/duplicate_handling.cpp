#include "commands/duplicate_handling.hpp"

#include <algorithm>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "commands/duplicate_actions.hpp"
#include "engine/duplicate_confirmation.hpp"
#include "engine/format_size.hpp"
#include "engine/scan_queries.hpp"
#include "platform/file_below.hpp"
#include "platform/path_text.hpp"

namespace pairloom {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::size_t kNoComparison = static_cast<std::size_t>(-1);

struct KnownFile {
  std::string path;
  std::optional<engine::FileIdentity> identity;  // none where the store was built without a scan
};

struct SelectedFile {
  KnownFile file;
  // Index of the copies of its group that stay, when its content must be compared in full
  // before it is touched; kNoComparison otherwise.
  std::size_t kept = kNoComparison;
};

// What the file operations need from the store, copied out under the lock.
struct Selection {
  std::string root;
  std::vector<SelectedFile> files;
  std::vector<std::vector<KnownFile>> kept;
};

std::optional<engine::FileIdentity> identity_at(const engine::ScanResults& results,
                                                const engine::StoredGroup& group,
                                                std::size_t index) {
  return results.identity(group.files[index]);
}

// The selected paths whose first group passes the filter, in the request's order; a path
// given twice is taken twice. Called with the store locked.
Selection collect_selected(const engine::ScanResults& results, const DuplicateRequest& request) {
  struct Place {
    const engine::StoredGroup* group;
    std::size_t index;
  };
  // Each requested path to the first group holding it, so that the lookup costs one pass
  // over the store; the store keeps no text of its paths, so each is made once here.
  std::unordered_map<std::string_view, std::optional<Place>> first_place;
  for (const auto& path : request.paths) first_place.try_emplace(path);
  for (const auto& group : results.groups) {
    for (std::size_t i = 0; i < group.files.size(); ++i) {
      const auto found = first_place.find(results.path(group.files[i]));
      if (found != first_place.end() && !found->second) found->second = Place{&group, i};
    }
  }
  const std::unordered_set<std::string_view> requested(request.paths.begin(), request.paths.end());
  std::unordered_map<const engine::StoredGroup*, std::size_t> kept_of_group;

  Selection selection{results.root, {}, {}};
  for (const auto& path : request.paths) {
    const auto found = first_place.find(path);
    if (found == first_place.end() || !found->second) continue;
    const auto& [group, index] = *found->second;
    if (!engine::group_matches_file_types(results, *group, request.file_types)) continue;
    SelectedFile selected{{path, identity_at(results, *group, index)}, kNoComparison};
    // A fast scan compared only the start of larger files: the rest is compared now.
    if (results.fast_mode && group->file_size > engine::kFastPrefixBytes) {
      auto [slot, added] = kept_of_group.try_emplace(group, selection.kept.size());
      if (added) {
        auto& kept = selection.kept.emplace_back();
        for (std::size_t i = 0; i < group->files.size(); ++i) {
          std::string other = results.path(group->files[i]);
          if (!requested.contains(other)) {
            kept.push_back({std::move(other), identity_at(results, *group, i)});
          }
        }
      }
      selected.kept = slot->second;
    }
    selection.files.push_back(std::move(selected));
  }
  return selection;
}

// The file reached below the root, when its path lies below the root and names it.
platform::FileBelow reach_below(const std::string& root, const std::string& path) {
  const auto relative = path_below_root(root, path);
  if (!relative || path.find(kReplacementCharacter) != std::string::npos) {
    // Not below the root, or a name that was not valid UTF-8 and reached the store with
    // U+FFFD in its place: the text names no file even while the file is still there.
    return platform::FileBelow::reach({}, {});
  }
  return platform::FileBelow::reach(platform::path_from_text(root),
                                    platform::path_from_text(*relative));
}

bool is_the_scanned_file(const platform::FileBelow& file,
                         const std::optional<engine::FileIdentity>& identity) {
  if (!file.status().ok() || !identity) return false;
  return file.identity() == *identity;
}

// Whether the file holds the same bytes as a copy of its group that stays. With every copy
// selected nothing stays, and the user's choice stands.
bool same_as_a_kept_copy(const platform::FileBelow& file, const std::string& root,
                         const std::vector<KnownFile>& kept) {
  if (kept.empty()) return true;
  for (const auto& other : kept) {
    const auto reached = reach_below(root, other.path);
    if (!is_the_scanned_file(reached, other.identity)) continue;
    const auto same = file.same_content_as(reached);
    if (same.ok()) return *same;
  }
  return false;
}

// Acts on one selected file; true when its file is gone.
bool handle_one(const Selection& selection, const SelectedFile& selected,
                const DuplicateRequest& request) {
  const auto& [path, identity] = selected.file;
  const auto file = reach_below(selection.root, path);
  if (file.status().kind() == platform::FileErrorKind::absent) return true;
  if (!is_the_scanned_file(file, identity)) return false;
  if (selected.kept != kNoComparison &&
      !same_as_a_kept_copy(file, selection.root, selection.kept[selected.kept])) {
    return false;
  }
  const auto outcome = carry_out_duplicate_action(request.action, file, request.destination_folder);
  return outcome.ok() || outcome.kind() == platform::FileErrorKind::absent;
}

// Called with the store locked: drops the gone paths, recomputes the wasted sizes and drops
// the groups left with fewer than two files, keeping the order of the rest.
void prune_groups(engine::ScanResults& results, const std::vector<std::string>& gone) {
  if (gone.empty()) return;
  const std::unordered_set<std::string_view> gone_set(gone.begin(), gone.end());
  for (auto& group : results.groups) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < group.files.size(); ++i) {
      if (gone_set.contains(results.path(group.files[i]))) continue;
      group.files[kept++] = group.files[i];
    }
    group.files.resize(kept);
    if (group.files.size() >= 2) {
      group.total_wasted_size = group.file_size * (group.files.size() - 1);
      group.sizeStr = format_size(group.total_wasted_size);
    }
  }
  std::erase_if(results.groups, [](const engine::StoredGroup& g) { return g.files.size() < 2; });
}

// The requested paths still listed, each once, in the request's order. Called with the
// store locked.
std::vector<std::string> still_listed(const engine::ScanResults& results,
                                      const std::vector<std::string>& paths) {
  std::unordered_set<std::string_view> requested(paths.begin(), paths.end());
  std::unordered_set<std::string_view> listed;
  for (const auto& group : results.groups) {
    for (const auto file : group.files) {
      const auto found = requested.find(results.path(file));
      if (found != requested.end()) listed.insert(*found);
    }
  }
  std::vector<std::string> failed;
  for (const auto& path : paths) {
    if (listed.erase(path) > 0) failed.push_back(path);
  }
  return failed;
}

}  // namespace

Result<HandledDuplicates> handle_duplicates(engine::ScannerState& state,
                                            const DuplicateRequest& request) {
  Selection selection;
  {
    std::lock_guard lock(state.mutex);
    if (state.results) selection = collect_selected(*state.results, request);
  }

  std::vector<std::string> gone;
  // Without the root nothing can be reached safely, so nothing is touched.
  if (!selection.root.empty()) {
    for (const auto& selected : selection.files) {
      if (handle_one(selection, selected, request)) gone.push_back(selected.file.path);
    }
  }

  std::lock_guard lock(state.mutex);
  if (!state.results) return Failure{std::string(kNoActiveScanText)};
  prune_groups(*state.results, gone);
  return HandledDuplicates{engine::summarize_results(state.results, request.file_types),
                           still_listed(*state.results, request.paths)};
}

}  // namespace pairloom
