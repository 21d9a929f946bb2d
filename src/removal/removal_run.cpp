#include "removal/removal_run.hpp"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/work_pool.hpp"
#include "platform/file_below.hpp"
#include "platform/path_text.hpp"
#include "removal/file_action.hpp"
#include "removal/held_folders.hpp"
#include "removal/kept_copies.hpp"

namespace pairloom::removal {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The selected files of one group that are checked together: the copies of their group
// that stay are reached, and read, once for all of them. A few at most, so that the files
// open side by side stay few and a large group still spreads over the pool.
struct Unit {
  KeptCopies* kept;
  std::vector<Target*> targets;
};
constexpr std::size_t kMostFilesInAUnit = 16;

// A path that names nothing any more counts as removed only while the folder that held its
// file is still the folder the scan walked: a folder renamed since, or a disk unmounted
// from under its mount folder, took the file elsewhere, where it still is. A name that no
// text can spell (U+FFFD stands for its bytes) is not found by its text, though the file
// is there.
void settle_absent(const platform::FolderBelow& folder, bool removal, const Selection& selection,
                   Target& target) {
  const bool unspellable =
      selection.path(target).find(kReplacementCharacter) != std::string_view::npos;
  const auto scanned_folder = selection.folder(target);
  const auto scanned_file = selection.identity(target);
  const auto not_found = removal ? Reason::kFolderChanged : Reason::kGone;
  if (!folder.status().ok()) {
    if (folder.status().kind() != platform::FileErrorKind::absent) {
      target.reason.set_from(folder.status());
    } else {
      target.reason.set(unspellable ? Reason::kNameNotText : not_found);
    }
    return;
  }
  const auto now = folder.identity();
  if (!now) {
    target.reason.set_system_message(now.error());
  } else if (!scanned_folder) {
    target.reason.set(Reason::kNotRecorded);
  } else if (*now != *scanned_folder) {
    target.reason.set(not_found);
  } else if (unspellable && folder.holds_inode(scanned_file.inode)) {
    target.reason.set(Reason::kNameNotText);
  } else if (removal) {
    target.gone = true;
  } else {
    target.reason.set(Reason::kGone);
  }
}

void carry_out(const platform::FileBelow& file, const platform::FolderBelow& folder, bool removal,
               FileAction action, const std::optional<std::string>& destination_folder,
               const Selection& selection, Target& target) {
  const auto outcome = carry_out_file_action(action, file, destination_folder);
  if (outcome.ok()) {
    target.gone = true;
  } else if (outcome.kind() == platform::FileErrorKind::absent) {
    settle_absent(folder, removal, selection, target);
  } else {
    target.reason.set_from(outcome);
  }
}

// Acts on the files of one unit: sets each one's `gone` when its file is gone, else its
// reason.
void handle_unit(const Selection& selection, const HeldFolders& folders, FileAction action,
                 const std::optional<std::string>& destination_folder, const Unit& unit) {
  const std::string& root = selection.root;
  // Already gone counts as done for a removal; a move of nothing moved nothing.
  const bool removal = action != FileAction::move;
  std::vector<platform::FileBelow> reached;
  reached.reserve(unit.targets.size());
  std::vector<const platform::FolderBelow*> their_folders;
  std::vector<Target*> waiting;
  for (Target* target : unit.targets) {
    const std::string path = selection.path(*target);
    const auto place = split_below_root(root, path);
    if (!place) {
      target->reason.set(Reason::kOutsideRoot);
      continue;
    }
    const auto& folder = folders.at(place->folder);
    auto file = platform::FileBelow::reach(folder, platform::path_from_text(place->name));
    if (file.status().kind() == platform::FileErrorKind::absent) {
      settle_absent(folder, removal, selection, *target);
    } else if (!file.status().ok()) {
      target->reason.set_from(file.status());
    } else if (file.identity() != selection.identity(*target)) {
      target->reason.set(Reason::kChanged);
    } else {
      reached.push_back(std::move(file));
      their_folders.push_back(&folder);
      waiting.push_back(target);
    }
  }
  const bool compare =
      action == FileAction::remove || (!waiting.empty() && waiting[0]->compared_in_part);
  const auto& kept = unit.kept->files;
  const bool check = (removal || compare) && !kept.empty() && !waiting.empty();
  std::vector<KeptCopyPlace> places;
  std::vector<std::optional<std::size_t>> served(waiting.size());
  if (check) {
    places = places_of(selection, folders, kept);
    std::vector<const platform::FileBelow*> files;
    for (const auto& file : reached) files.push_back(&file);
    served = check_kept_copies(kept, places, compare, removal, waiting, files);
  }
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    if (!waiting[i]->reason.empty()) continue;
    if (check && removal && !kept_copy_holds(*unit.kept, places[*served[i]], kept[*served[i]])) {
      waiting[i]->reason.set(Reason::kKeptChanged);
      continue;
    }
    carry_out(reached[i], *their_folders[i], removal, action, destination_folder, selection,
              *waiting[i]);
  }
}

// The targets still open, by group, in units of up to `most_files`.
std::vector<Unit> units_of(Selection& selection, std::size_t most_files) {
  std::vector<Unit> units;
  std::unordered_map<const KeptCopies*, std::size_t> open_unit;
  for (auto& target : selection.targets) {
    if (!target.reason.empty() || target.gone || target.later) continue;
    auto [slot, added] = open_unit.try_emplace(target.kept, units.size());
    if (added || units[slot->second].targets.size() == most_files) {
      slot->second = units.size();
      units.push_back({target.kept, {}});
    }
    units[slot->second].targets.push_back(&target);
  }
  return units;
}

// The folders that hold a unit's files and the copies of their group that stay.
std::vector<std::string> folders_of(const Selection& selection, const Unit& unit) {
  std::vector<std::string> folders;
  const auto add = [&](const std::string& path) {
    if (const auto place = split_below_root(selection.root, path)) {
      folders.emplace_back(place->folder);
    }
  };
  for (const Target* target : unit.targets) add(selection.path(*target));
  for (const auto& other : unit.kept->files) add(selection.files->path(other.file));
  return folders;
}

}  // namespace

// Runs handle_unit for every unit, on the work pool. The units go in batches whose folders
// stay few enough to be held open together.
void run_removal(Selection& selection, std::optional<FileAction> action,
                 const std::optional<std::string>& destination_folder, ActionCounts* counts) {
  for (auto& target : selection.targets) {
    if (!target.reason.empty()) continue;
    if (!action) target.reason.set(Reason::kUnknownAction);
    if (action == FileAction::move && !destination_folder) {
      target.reason.set(Reason::kNoDestination);
    }
  }
  if (!action) return;  // every target has its reason
  const auto root = platform::RootFolder::open(platform::path_from_text(selection.root));
  const std::size_t most = most_open_folders();
  // Under a low limit a unit's files, each maybe in a folder of its own, are fewer, so that
  // its folders stay within it.
  const auto units = units_of(selection, std::clamp<std::size_t>(most / 2, 1, kMostFilesInAUnit));
  for (std::size_t first = 0; first < units.size();) {
    std::unordered_set<std::string> seen;
    std::vector<std::string> folders;
    std::size_t last = first;
    for (; last < units.size(); ++last) {
      auto more = folders_of(selection, units[last]);
      std::size_t added = 0;
      for (const auto& folder : more) added += seen.contains(folder) ? 0 : 1;
      if (last > first && seen.size() + added > most) break;
      for (auto& folder : more) {
        if (seen.insert(folder).second) folders.push_back(std::move(folder));
      }
    }
    const HeldFolders opened(root, std::move(folders), most);
    std::atomic<std::size_t> next{first};
    engine::run_in_parts(std::min(last - first, engine::pool_concurrency()), [&](std::size_t) {
      for (std::size_t i = next++; i < last; i = next++) {
        handle_unit(selection, opened, *action, destination_folder, units[i]);
        if (counts) counts->done.fetch_add(units[i].targets.size(), std::memory_order_relaxed);
      }
    });
    first = last;
  }
}

void run_later_names(Selection& selection, std::optional<FileAction> action,
                     const std::optional<std::string>& destination_folder, ActionCounts* counts) {
  if (selection.later_names.empty()) return;
  for (const auto& [later, first] : std::exchange(selection.later_names, {})) {
    Target& target = selection.targets[later];
    target.later = false;
    const Target& lead = selection.targets[first];
    if (target.reason.empty() && !lead.gone) target.reason = lead.reason;
  }
  if (action != FileAction::move) return run_removal(selection, action, destination_folder, counts);
  run_removal(selection, FileAction::remove, std::nullopt, counts);
}

}  // namespace pairloom::removal
