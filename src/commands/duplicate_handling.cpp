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

// The copies of one group that are not selected. A removal goes ahead only while the copy
// that vouched for it is still unchanged; once one is not, no removal of the group follows.
struct KeptCopies {
  std::vector<KnownFile> files;
  std::atomic<bool> changed{false};
};

// One selected path with what the file operations need from the store, copied out under
// the lock: the file the scan compared, the folder the scan found it in, and the copies of
// its group that are not selected.
struct Target {
  KnownFile file;
  std::optional<platform::FolderIdentity> folder;
  KeptCopies* kept = nullptr;     // in Selection::kept
  bool compared_in_part = false;  // a fast scan compared only the file's first part
  bool gone = false;
  std::string reason;  // why it was not handled; empty when it was
};

struct Selection {
  std::string root;
  std::vector<Target> targets;  // each requested path once, in the request's order
  std::vector<std::unique_ptr<KeptCopies>> kept;
};

// The requested paths, each once, in the request's order; a path that the store cannot
// vouch for comes with its reason already. Called with the store locked.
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
  std::unordered_set<std::string_view> taken;
  // Once for each group, however many of its files are selected: whether the scan recorded
  // each of its files, and its copies that stay.
  struct GroupFacts {
    bool recorded = false;
    KeptCopies* kept = nullptr;
  };
  std::unordered_map<const engine::StoredGroup*, GroupFacts> facts_of_group;

  Selection selection{results.root, {}, {}};
  for (const auto& path : request.paths) {
    if (!taken.insert(path).second) continue;
    Target& target = selection.targets.emplace_back();
    target.file.path = path;
    const auto found = first_place.find(path);
    if (found == first_place.end() || !found->second) {
      target.reason = reason::kNotListed;
      continue;
    }
    const auto& [group, index] = *found->second;
    if (!engine::group_matches_file_types(results, *group, request.file_types)) {
      target.reason = reason::kHidden;
      continue;
    }
    auto [facts, added] = facts_of_group.try_emplace(group);
    if (added) {
      facts->second.recorded =
          std::all_of(group->files.begin(), group->files.end(),
                      [&](auto file) { return results.identity(file).has_value(); });
      if (facts->second.recorded) {
        auto& kept = *selection.kept.emplace_back(std::make_unique<KeptCopies>());
        for (const auto file : group->files) {
          std::string other = results.path(file);
          if (!requested.contains(other)) {
            kept.files.push_back({std::move(other), *results.identity(file)});
          }
        }
        facts->second.kept = &kept;
      }
    }
    if (!facts->second.recorded || results.root.empty()) {
      target.reason = reason::kNotRecorded;
      continue;
    }
    target.file.identity = *results.identity(group->files[index]);
    target.folder = results.files->folder_identity(results.files->folder_of(group->files[index]));
    target.compared_in_part = results.fast_mode && group->file_size > engine::kFastPrefixBytes;
    target.kept = facts->second.kept;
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

// The selected files of one group that are checked together: the copies of their group
// that stay are reached, and read, once for all of them. A few at most, so that the files
// open side by side stay few and a large group still spreads over the pool.
struct Unit {
  KeptCopies* kept;
  std::vector<Target*> targets;
};
constexpr std::size_t kMostFilesInAUnit = 16;
// Folders held open at once: with the files each pool thread compares, well below the
// usual limit of 1,024 open files a process starts with.
constexpr std::size_t kMostOpenFolders = 512;

// Where a copy that stays lies: its open folder and its name; no folder when its path is
// not below the root.
struct KeptPlace {
  const platform::FolderBelow* folder = nullptr;
  std::filesystem::path name;
};

std::vector<KeptPlace> places_of(const std::string& root, const Folders& folders,
                                 const std::vector<KnownFile>& kept) {
  std::vector<KeptPlace> places(kept.size());
  for (std::size_t k = 0; k < kept.size(); ++k) {
    std::string unused;
    if (const auto place = place_below(root, kept[k].path, unused)) {
      places[k] = {&folders.at(place->folder), platform::path_from_text(place->name)};
    }
  }
  return places;
}

bool one_file(const engine::FileIdentity& a, const engine::FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode;
}

// For each waiting file, the copy that stays that vouches for it (its index in `kept`):
// one that is not selected, still under its listed path, unchanged, holding (when
// `compare`) the same bytes, and for a removal another file than the waiting one. A file
// with none gets its reason.
std::vector<std::optional<std::size_t>> check_kept_copies(
    const std::vector<KnownFile>& kept, const std::vector<KeptPlace>& places, bool compare,
    bool removal, const std::vector<Target*>& waiting,
    const std::vector<const platform::FileBelow*>& files) {
  using Comparison = platform::FileBelow::Comparison;
  std::vector<std::optional<std::size_t>> served(waiting.size());
  std::vector<bool> settled(waiting.size()), differs(waiting.size()), itself(waiting.size());
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (places[k].folder == nullptr) continue;
    std::vector<const platform::FileBelow*> open;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < waiting.size(); ++i) {
      if (settled[i]) continue;
      open.push_back(files[i]);
      which.push_back(i);
    }
    if (open.empty()) break;
    if (!compare) {
      const auto copy = platform::FileBelow::reach(*places[k].folder, places[k].name);
      if (!copy.status().ok() || copy.identity() != kept[k].identity) continue;
      for (const std::size_t i : which) {
        if (one_file(files[i]->identity(), copy.identity())) {
          itself[i] = true;
        } else {
          served[i] = k;
          settled[i] = true;
        }
      }
      continue;
    }
    const auto results = platform::FileBelow::compare_with(*places[k].folder, places[k].name,
                                                           kept[k].identity, open);
    // Not the copy the scan compared, or unreadable: the next copy may serve.
    if (!results) continue;
    for (std::size_t j = 0; j < which.size(); ++j) {
      const std::size_t i = which[j];
      // Another name of the file holds its bytes, so a move moves a true copy.
      if ((*results)[j] == Comparison::same ||
          (!removal && (*results)[j] == Comparison::one_file)) {
        served[i] = k;
        settled[i] = true;
      } else if ((*results)[j] == Comparison::differs) {
        differs[i] = true;
      } else if ((*results)[j] == Comparison::one_file) {
        itself[i] = true;
      } else if (auto now = files[i]->check_unchanged(); !now.ok()) {
        waiting[i]->reason = reason_of(now);
        settled[i] = true;
      }
    }
  }
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    if (settled[i]) continue;
    waiting[i]->reason = differs[i]  ? reason::kDiffers
                         : itself[i] ? reason::kSameFile
                                     : reason::kNoCopyLeft;
  }
  return served;
}

// A path that names nothing any more counts as removed only while the folder that held its
// file is still the folder the scan walked: a folder renamed since, or a disk unmounted
// from under its mount folder, took the file elsewhere, where it still is. A name that no
// text can spell (U+FFFD stands for its bytes) is not found by its text, though the file
// is there.
void settle_absent(const platform::FolderBelow& folder, bool removal, Target& target) {
  const bool unspellable = target.file.path.find(kReplacementCharacter) != std::string::npos;
  const auto not_found = removal ? reason::kFolderChanged : reason::kGone;
  if (!folder.status().ok()) {
    if (folder.status().kind() != platform::FileErrorKind::absent) {
      target.reason = reason_of(folder.status());
    } else {
      target.reason = unspellable ? reason::kNameNotText : not_found;
    }
    return;
  }
  const auto now = folder.identity();
  if (!now) {
    target.reason = now.error();
  } else if (!target.folder) {
    target.reason = reason::kNotRecorded;
  } else if (*now != *target.folder) {
    target.reason = not_found;
  } else if (unspellable && folder.holds_inode(target.file.identity.inode)) {
    target.reason = reason::kNameNotText;
  } else if (removal) {
    target.gone = true;
  } else {
    target.reason = reason::kGone;
  }
}

void carry_out(const platform::FileBelow& file, const platform::FolderBelow& folder, bool removal,
               const DuplicateRequest& request, Target& target) {
  const auto outcome = carry_out_duplicate_action(request.action, file, request.destination_folder);
  if (outcome.ok()) {
    target.gone = true;
  } else if (outcome.kind() == platform::FileErrorKind::absent) {
    settle_absent(folder, removal, target);
  } else {
    target.reason = reason_of(outcome);
  }
}

// Whether the copy that vouched for a removal is still there unchanged. Once one is not,
// the rest of its group stays where it is.
bool kept_copy_holds(KeptCopies& kept, const KeptPlace& place, const KnownFile& copy) {
  if (kept.changed.load(std::memory_order_relaxed)) return false;
  const auto now = platform::FileBelow::reach(*place.folder, place.name);
  if (now.status().ok() && now.identity() == copy.identity) return true;
  kept.changed.store(true, std::memory_order_relaxed);
  return false;
}

// Acts on the files of one unit: sets each one's `gone` when its file is gone, else its
// reason.
void handle_unit(const std::string& root, const Folders& folders, Action action,
                 const DuplicateRequest& request, const Unit& unit) {
  // Already gone counts as done for a removal; a move of nothing moved nothing.
  const bool removal = action != Action::move;
  std::vector<platform::FileBelow> reached;
  reached.reserve(unit.targets.size());
  std::vector<const platform::FolderBelow*> their_folders;
  std::vector<Target*> waiting;
  for (Target* target : unit.targets) {
    const auto place = place_below(root, target->file.path, target->reason);
    if (!place) continue;
    const auto& folder = folders.at(place->folder);
    auto file = platform::FileBelow::reach(folder, platform::path_from_text(place->name));
    if (file.status().kind() == platform::FileErrorKind::absent) {
      settle_absent(folder, removal, *target);
    } else if (!file.status().ok()) {
      target->reason = reason_of(file.status());
    } else if (file.identity() != target->file.identity) {
      target->reason = reason::kChanged;
    } else {
      reached.push_back(std::move(file));
      their_folders.push_back(&folder);
      waiting.push_back(target);
    }
  }
  const bool compare = action == Action::remove || (!waiting.empty() && waiting[0]->compared_in_part);
  const auto& kept = unit.kept->files;
  const bool check = (removal || compare) && !kept.empty() && !waiting.empty();
  std::vector<KeptPlace> places;
  std::vector<std::optional<std::size_t>> served(waiting.size());
  if (check) {
    places = places_of(root, folders, kept);
    std::vector<const platform::FileBelow*> files;
    for (const auto& file : reached) files.push_back(&file);
    served = check_kept_copies(kept, places, compare, removal, waiting, files);
  }
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    if (!waiting[i]->reason.empty()) continue;
    if (check && removal && !kept_copy_holds(*unit.kept, places[*served[i]], kept[*served[i]])) {
      waiting[i]->reason = reason::kKeptChanged;
      continue;
    }
    carry_out(reached[i], *their_folders[i], removal, request, *waiting[i]);
  }
}

// The targets still open, by group, in units.
std::vector<Unit> units_of(Selection& selection) {
  std::vector<Unit> units;
  std::unordered_map<const KeptCopies*, std::size_t> open_unit;
  for (auto& target : selection.targets) {
    if (!target.reason.empty()) continue;
    auto [slot, added] = open_unit.try_emplace(target.kept, units.size());
    if (added || units[slot->second].targets.size() == kMostFilesInAUnit) {
      slot->second = units.size();
      units.push_back({target.kept, {}});
    }
    units[slot->second].targets.push_back(&target);
  }
  return units;
}

// The folders that hold a unit's files and the copies of their group that stay.
std::vector<std::string_view> folders_of(const std::string& root, const Unit& unit) {
  std::vector<std::string_view> folders;
  std::string unused;
  for (const Target* target : unit.targets) {
    if (const auto place = place_below(root, target->file.path, unused)) {
      folders.push_back(place->folder);
    }
  }
  for (const auto& other : unit.kept->files) {
    if (const auto place = place_below(root, other.path, unused)) folders.push_back(place->folder);
  }
  return folders;
}

// Runs handle_unit for every unit, on the work pool. The units go in batches whose folders
// stay few enough to be held open together.
void handle_all(Selection& selection, const DuplicateRequest& request) {
  const Action action = action_of(request.action);
  for (auto& target : selection.targets) {
    if (!target.reason.empty()) continue;
    if (action == Action::unknown) target.reason = reason::kUnknownAction;
    if (action == Action::move && !request.destination_folder) target.reason = reason::kNoDestination;
  }
  const auto root = platform::RootFolder::open(platform::path_from_text(selection.root));
  const auto units = units_of(selection);
  for (std::size_t first = 0; first < units.size();) {
    std::unordered_set<std::string_view> seen;
    std::vector<std::string_view> folders;
    std::size_t last = first;
    for (; last < units.size(); ++last) {
      const auto more = folders_of(selection.root, units[last]);
      std::size_t added = 0;
      for (const auto folder : more) added += seen.contains(folder) ? 0 : 1;
      if (last > first && seen.size() + added > kMostOpenFolders) break;
      for (const auto folder : more) {
        if (seen.insert(folder).second) folders.push_back(folder);
      }
    }
    const Folders opened(root, folders);
    std::atomic<std::size_t> next{first};
    engine::run_in_parts(std::min(last - first, engine::pool_concurrency()), [&](std::size_t) {
      for (std::size_t i = next++; i < last; i = next++) {
        handle_unit(selection.root, opened, action, request, units[i]);
      }
    });
    first = last;
  }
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
    std::size_t kept = 0;
    for (std::size_t i = 0; i < group.files.size(); ++i) {
      const auto found = gone.find(results.path(group.files[i]));
      if (found != gone.end()) {
        const auto identity = results.identity(group.files[i]);
        if (!identity || *identity == found->second) continue;
      }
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

}  // namespace

Result<HandledDuplicates> handle_duplicates(engine::ScannerState& state, DuplicateRequest request) {
  std::lock_guard one_at_a_time(state.actions_mutex);
  Selection selection;
  {
    std::lock_guard lock(state.mutex);
    if (!state.results) return Failure{std::string(kNoActiveScanText)};
    selection = collect_selected(*state.results, request);
  }
  // The selection holds each path from here on.
  std::vector<std::string>().swap(request.paths);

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
