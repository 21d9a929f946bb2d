#include "commands/duplicate_handling.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "commands/duplicate_actions.hpp"
#include "engine/duplicate_confirmation.hpp"
#include "engine/format_size.hpp"
#include "engine/scan_queries.hpp"
#include "engine/work_pool.hpp"
#include "platform/file_below.hpp"
#include "platform/path_text.hpp"

namespace pairloom {
namespace {

namespace reason = failure_reason;

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

enum class Action : std::uint8_t { trash, move, remove, unknown };

Action action_of(std::string_view text) {
  if (text == "trash") return Action::trash;
  if (text == "move") return Action::move;
  if (text == "delete") return Action::remove;
  return Action::unknown;
}

struct KnownFile {
  std::string path;
  engine::FileIdentity identity;
};

// One selected path with what the file operations need from the store, copied out under
// the lock: the file the scan compared and the copies of its group that are not selected.
struct Target {
  KnownFile file;
  const std::vector<KnownFile>* kept = nullptr;  // in Selection::kept
  bool compared_in_part = false;  // a fast scan compared only the file's first part
  bool gone = false;
  std::string reason;  // why it was not handled; empty when it was
};

struct Selection {
  std::string root;
  std::vector<Target> targets;  // each requested path once, in the request's order
  std::vector<std::unique_ptr<std::vector<KnownFile>>> kept;
};

// The requested paths, each once, in the request's order; a path that the store cannot
// vouch for comes with its reason already. Called with the store locked.
Selection collect_selected(const engine::ScanResults& results, const DuplicateRequest& request) {
  struct Place {
    const engine::DuplicateGroup* group;
    std::size_t index;
  };
  // Each path to the first group holding it, so that the lookup costs one pass over the store.
  std::unordered_map<std::string_view, Place> first_place;
  for (const auto& group : results.groups) {
    for (std::size_t i = 0; i < group.files.size(); ++i)
      first_place.try_emplace(group.files[i], Place{&group, i});
  }
  const std::unordered_set<std::string_view> requested(request.paths.begin(), request.paths.end());
  std::unordered_set<std::string_view> taken;
  std::unordered_map<const engine::DuplicateGroup*, const std::vector<KnownFile>*> kept_of_group;

  Selection selection{results.root, {}, {}};
  for (const auto& path : request.paths) {
    if (!taken.insert(path).second) continue;
    Target& target = selection.targets.emplace_back();
    target.file.path = path;
    const auto found = first_place.find(path);
    if (found == first_place.end()) {
      target.reason = reason::kNotListed;
      continue;
    }
    const auto& [group, index] = found->second;
    if (!engine::group_matches_file_types(*group, request.file_types)) {
      target.reason = reason::kHidden;
      continue;
    }
    const bool recorded = group->identities.size() == group->files.size();
    if (!recorded || results.root.empty()) {
      target.reason = reason::kNotRecorded;
      continue;
    }
    target.file.identity = group->identities[index];
    target.compared_in_part = results.fast_mode && group->file_size > engine::kFastPrefixBytes;
    auto [slot, added] = kept_of_group.try_emplace(group, nullptr);
    if (added) {
      auto& kept = *selection.kept.emplace_back(std::make_unique<std::vector<KnownFile>>());
      for (std::size_t i = 0; i < group->files.size(); ++i) {
        if (!requested.contains(group->files[i])) {
          kept.push_back({group->files[i], group->identities[i]});
        }
      }
      slot->second = &kept;
    }
    target.kept = slot->second;
  }
  return selection;
}

// Where a file lies below the scan's root: its folder's part of the path (empty for the
// root itself) and its name, both views into the path.
struct Place {
  std::string_view folder;
  std::string_view name;
};

// nullopt with the reason when the text cannot name a file below the root.
std::optional<Place> place_below(const std::string& root, const std::string& path,
                                 std::string& why_not) {
  const auto relative = path_below_root(root, path);
  if (!relative) {
    why_not = reason::kOutsideRoot;
    return std::nullopt;
  }
  if (path.find(kReplacementCharacter) != std::string::npos) {
    // A name that was not valid UTF-8 reached the store with U+FFFD in its place: the text
    // names no file even while the file is still there.
    why_not = reason::kNameNotText;
    return std::nullopt;
  }
  const auto slash = relative->rfind('/');
  if (slash == std::string_view::npos) return Place{{}, *relative};
  return Place{relative->substr(0, slash), relative->substr(slash + 1)};
}

// Every folder that holds a selected file or a copy that stays, each reached once below
// the root and held open for the whole action, so that the files in it are reached by name.
class Folders {
 public:
  Folders(const platform::RootFolder& root, const std::vector<std::string_view>& folders) {
    opened_.resize(folders.size());
    std::atomic<std::size_t> next{0};
    engine::run_in_parts(std::min(folders.size(), engine::pool_concurrency()), [&](std::size_t) {
      for (std::size_t i = next++; i < folders.size(); i = next++) {
        opened_[i] = platform::FolderBelow::reach(root, platform::path_from_text(folders[i]));
      }
    });
    for (std::size_t i = 0; i < folders.size(); ++i) index_.emplace(folders[i], i);
  }

  // A folder that was not reached fails every file in it with its status.
  const platform::FolderBelow& at(std::string_view folder) const {
    return *opened_[index_.at(folder)];
  }

 private:
  std::vector<std::optional<platform::FolderBelow>> opened_;
  std::unordered_map<std::string_view, std::size_t> index_;
};

// The system's message without its " (os error N)", or the program's own text.
std::string reason_of(const platform::FileOutcome& outcome) {
  if (outcome.kind() == platform::FileErrorKind::changed) return std::string(reason::kChanged);
  std::string_view text = outcome.error();
  if (const auto at = text.rfind(" (os error "); at != std::string_view::npos && text.ends_with(')')) {
    text = text.substr(0, at);
  }
  return std::string(text);
}

// Whether a copy that is not selected still stands under its listed path, unchanged, and
// (when `compare`) holds the same bytes as `file`. Empty when one does; the reason otherwise.
std::string check_kept_copy(const platform::FileBelow& file, const std::string& root,
                            const Folders& folders, const std::vector<KnownFile>& kept,
                            bool compare) {
  bool differs = false;
  for (const auto& other : kept) {
    std::string unused;
    const auto place = place_below(root, other.path, unused);
    if (!place) continue;
    const auto& folder = folders.at(place->folder);
    const auto name = platform::path_from_text(place->name);
    if (!compare) {
      const auto copy = platform::FileBelow::reach(folder, name);
      if (copy.status().ok() && copy.identity() == other.identity) return {};
      continue;
    }
    const auto same = file.same_content_as(folder, name, other.identity);
    if (same.ok() && *same) return {};
    if (same.ok()) {
      differs = true;
      continue;
    }
    // Not compared: the copy is not the one scanned, or the selected file changed meanwhile.
    if (auto now = file.check_unchanged(); !now.ok()) return reason_of(now);
  }
  return std::string(differs ? reason::kDiffers : reason::kNoCopyLeft);
}

// Acts on one selected file: sets `gone` when its file is gone, else the reason.
void handle_one(const std::string& root, const Folders& folders, Action action,
                const DuplicateRequest& request, Target& target) {
  const auto place = place_below(root, target.file.path, target.reason);
  if (!place) return;
  const auto file =
      platform::FileBelow::reach(folders.at(place->folder), platform::path_from_text(place->name));
  // Already gone counts as done for a removal; a move of nothing moved nothing.
  const bool removal = action != Action::move;
  if (file.status().kind() == platform::FileErrorKind::absent) {
    if (removal) {
      target.gone = true;
    } else {
      target.reason = reason::kGone;
    }
    return;
  }
  if (!file.status().ok()) {
    target.reason = reason_of(file.status());
    return;
  }
  if (file.identity() != target.file.identity) {
    target.reason = reason::kChanged;
    return;
  }
  const bool compare = action == Action::remove || target.compared_in_part;
  if ((removal || compare) && !target.kept->empty()) {
    target.reason = check_kept_copy(file, root, folders, *target.kept, compare);
    if (!target.reason.empty()) return;
  }
  const auto outcome = carry_out_duplicate_action(request.action, file, request.destination_folder);
  if (outcome.ok() || (removal && outcome.kind() == platform::FileErrorKind::absent)) {
    target.gone = true;
  } else if (outcome.kind() == platform::FileErrorKind::absent) {
    target.reason = reason::kGone;
  } else {
    target.reason = reason_of(outcome);
  }
}

// The folders of the files still open and of their copies that stay, each once; a file
// whose path cannot name it gets its reason here.
std::vector<std::string_view> folders_to_reach(Selection& selection) {
  std::unordered_set<std::string_view> seen;
  std::vector<std::string_view> folders;
  const auto add = [&](std::string_view folder) {
    if (seen.insert(folder).second) folders.push_back(folder);
  };
  std::unordered_set<const std::vector<KnownFile>*> kept_seen;
  for (auto& target : selection.targets) {
    if (!target.reason.empty()) continue;
    const auto place = place_below(selection.root, target.file.path, target.reason);
    if (!place) continue;
    add(place->folder);
    if (!kept_seen.insert(target.kept).second) continue;
    for (const auto& other : *target.kept) {
      std::string unused;
      if (const auto kept = place_below(selection.root, other.path, unused)) add(kept->folder);
    }
  }
  return folders;
}

// Runs handle_one for every target still open, on the work pool.
void handle_all(Selection& selection, const DuplicateRequest& request) {
  const Action action = action_of(request.action);
  for (auto& target : selection.targets) {
    if (!target.reason.empty()) continue;
    if (action == Action::unknown) target.reason = reason::kUnknownAction;
    if (action == Action::move && !request.destination_folder) target.reason = reason::kNoDestination;
  }
  const auto root = platform::RootFolder::open(platform::path_from_text(selection.root));
  const Folders folders(root, folders_to_reach(selection));
  std::atomic<std::size_t> next{0};
  const std::size_t count = selection.targets.size();
  engine::run_in_parts(std::min(count, engine::pool_concurrency()), [&](std::size_t) {
    for (std::size_t i = next++; i < count; i = next++) {
      Target& target = selection.targets[i];
      if (target.reason.empty()) handle_one(selection.root, folders, action, request, target);
    }
  });
}

// Called with the store locked: drops the entries whose file is gone, recomputes the wasted
// sizes and drops the groups left with fewer than two files, keeping the order of the rest.
// An entry goes only while it still names the file that went: a scan started meanwhile may
// list another file under the same path.
void prune_groups(engine::ScanResults& results, const std::vector<Target>& targets) {
  std::unordered_map<std::string_view, engine::FileIdentity> gone;
  for (const auto& target : targets) {
    if (target.gone) gone.emplace(target.file.path, target.file.identity);
  }
  if (gone.empty()) return;
  for (auto& group : results.groups) {
    const bool with_identities = group.identities.size() == group.files.size();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < group.files.size(); ++i) {
      const auto found = gone.find(group.files[i]);
      if (found != gone.end() && (!with_identities || group.identities[i] == found->second)) {
        continue;
      }
      if (kept != i) {
        group.files[kept] = std::move(group.files[i]);
        if (with_identities) group.identities[kept] = group.identities[i];
      }
      ++kept;
    }
    group.files.resize(kept);
    if (with_identities) group.identities.resize(kept);
    if (group.files.size() >= 2) {
      group.total_wasted_size = group.file_size * (group.files.size() - 1);
      group.sizeStr = format_size(group.total_wasted_size);
    }
  }
  std::erase_if(results.groups, [](const engine::DuplicateGroup& g) { return g.files.size() < 2; });
}

}  // namespace

Result<HandledDuplicates> handle_duplicates(engine::ScannerState& state,
                                            const DuplicateRequest& request) {
  std::lock_guard one_at_a_time(state.actions_mutex);
  Selection selection;
  {
    std::lock_guard lock(state.mutex);
    if (!state.results) return Failure{std::string(kNoActiveScanText)};
    selection = collect_selected(*state.results, request);
  }

  handle_all(selection, request);

  HandledDuplicates reply;
  {
    std::lock_guard lock(state.mutex);
    if (!state.results) return Failure{std::string(kNoActiveScanText)};
    prune_groups(*state.results, selection.targets);
    reply.summary = engine::summarize_results(state.results, request.file_types);
  }
  for (auto& target : selection.targets) {
    if (target.gone) continue;
    reply.failedPaths.push_back(target.file.path);
    reply.failures.push_back({std::move(target.file.path), std::move(target.reason)});
  }
  return reply;
}

}  // namespace pairloom
