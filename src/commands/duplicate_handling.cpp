#include "commands/duplicate_handling.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "commands/duplicate_actions.hpp"
#include "commands/duplicate_handling_paths.hpp"
#include "engine/duplicate_confirmation.hpp"
#include "engine/scan_queries.hpp"
#include "engine/work_pool.hpp"
#include "platform/file_below.hpp"
#include "platform/open_file_limit.hpp"
#include "platform/os_error.hpp"
#include "platform/path_text.hpp"

namespace pairloom {
namespace {

namespace reason = failure_reason;

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr std::uint32_t kNoGroup = UINT32_MAX;

enum class Action : std::uint8_t { trash, move, remove, unknown };

Action action_of(std::string_view text) {
  if (text == "trash") return Action::trash;
  if (text == "move") return Action::move;
  if (text == "delete") return Action::remove;
  return Action::unknown;
}

struct KnownFile {
  engine::ScannedFiles::Id file = 0;
  engine::FileIdentity identity;
};

// The copies of one group that are not selected. A removal goes ahead only while the copy
// that vouched for it is still unchanged; once one is not, no removal of the group follows.
struct KeptCopies {
  std::vector<KnownFile> files;
  std::atomic<bool> changed{false};
};

// Why a selected file was not handled: one of the program's own texts, by its number, or a
// message of the system, whose text is kept only for the few files that have one.
class WhyNot {
 public:
  bool empty() const { return fixed_ == 0 && !told_; }
  // `text` is one of failure_reason's.
  void fixed(std::string_view text) {
    told_.reset();
    fixed_ = static_cast<std::uint8_t>(
        1 + (std::find(kOwnTexts.begin(), kOwnTexts.end(), text) - kOwnTexts.begin()));
  }
  void told(std::string text) {
    fixed_ = 0;
    told_ = std::make_unique<std::string>(std::move(text));
  }
  std::string text() const {
    if (told_) return *told_;
    return fixed_ == 0 ? std::string() : std::string(kOwnTexts[fixed_ - 1]);
  }

 private:
  static constexpr std::array kOwnTexts{
      reason::kChanged,       reason::kNoCopyLeft,   reason::kSameFile, reason::kKeptChanged,
      reason::kDiffers,       reason::kNotListed,    reason::kHidden,   reason::kNotRecorded,
      reason::kOutsideRoot,   reason::kNameNotText,  reason::kGone,     reason::kFolderChanged,
      reason::kUnknownAction, reason::kNoDestination};

  std::unique_ptr<std::string> told_;
  std::uint8_t fixed_ = 0;  // 1 + its place in kOwnTexts; 0: none
};

constexpr std::uint32_t kNoText = UINT32_MAX;

// One selected path with what the file operations need from the store, taken under the
// lock: the file the scan compared (whose record, and its folder's, the scan's list of
// files keeps unchanged), and the copies of its group that are not selected. One is held
// for every selected file, so it names its path and its file by number: a file selected
// as one of every duplicate has no text of its path but the one the scan's list makes.
struct Target {
  KeptCopies* kept = nullptr;  // in Selection::kept
  std::uint32_t text = kNoText;  // in Selection::paths; kNoText: the path of `file`
  // In Selection::files; vouched for by the store once the target has no reason.
  engine::ScannedFiles::Id file = 0;
  // Empty when it was handled. The flags below may sit in its padding.
  [[no_unique_address]] WhyNot reason;
  bool compared_in_part = false;  // a fast scan compared only the file's first part
  bool gone = false;
  bool later = false;  // a further name of a file, handled once its first name is done
  // Its bytes were found to differ from a copy that stays: it is no copy of its group.
  bool differs = false;
};

struct Selection {
  std::string root;
  const std::vector<std::string>* paths = nullptr;  // the request's, as it came
  // The scan's list, held so that it outlives a scan started meanwhile.
  std::shared_ptr<const engine::ScannedFiles> files;
  std::vector<Target> targets;  // each requested path once, in the request's order
  std::vector<std::unique_ptr<KeptCopies>> kept;
  // The targets that are further names of a file, each with the target of its first name.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> later_names = {};

  std::string path(const Target& target) const {
    return target.text == kNoText ? files->path(target.file) : (*paths)[target.text];
  }
  // Only for a target the store vouched for, whose group's files all have a record.
  engine::FileIdentity identity(const Target& target) const {
    return *files->identity(target.file);
  }
  std::optional<platform::FolderIdentity> folder(const Target& target) const {
    return files->folder_identity(files->folder_of(target.file));
  }
};

// A file goes with all its names: one left behind keeps the file and frees nothing. Every
// name in its group of a selected file is selected too, the ones not requested after the
// rest; its first name acts for the file, and the others follow once it is done (see
// handle_later_names).
void select_every_name(const engine::ScanResults& results, std::vector<std::uint8_t>& marks,
                       std::vector<std::uint32_t>& group_of, Selection& selection) {
  auto& targets = selection.targets;
  const auto linked = [&](std::uint32_t g) {
    return g != kNoGroup && !results.groups[g].same_file_rows.empty();
  };
  std::vector<std::uint32_t> groups;
  std::unordered_map<engine::ScannedFiles::Id, std::uint32_t> target_of;
  for (std::uint32_t t = 0; t < targets.size(); ++t) {
    if (!linked(group_of[t])) continue;
    groups.push_back(group_of[t]);
    target_of.try_emplace(targets[t].file, t);
  }
  if (groups.empty()) return;
  std::sort(groups.begin(), groups.end());
  groups.erase(std::unique(groups.begin(), groups.end()), groups.end());
  constexpr std::uint8_t kAsAName = 4;
  for (const std::uint32_t g : groups) {
    const auto& files = results.groups[g].files;
    for (std::size_t place = 0; place < files.size();) {
      const auto [begin, end] = results.groups[g].names_of_file_at(place);
      place = end;
      if (end - begin < 2 || std::none_of(files.begin() + begin, files.begin() + end,
                                          [&](auto file) { return marks[file] != 0; })) {
        continue;
      }
      std::uint32_t first = 0;
      for (std::size_t name = begin; name < end; ++name) {
        const auto file = files[name];
        auto [found, added] = target_of.try_emplace(file, targets.size());
        if (added) {
          targets.emplace_back().file = file;
          group_of.push_back(g);
          marks[file] |= kAsAName;
        }
        if (name == begin) {
          first = found->second;
        } else {
          targets[found->second].later = true;
          selection.later_names.emplace_back(found->second, first);
        }
      }
    }
  }
}

// The selected files, each once: every duplicate first, when the request names them so, then
// the requested paths in their order. A path that the store cannot vouch for comes with its
// reason already. Called with the store locked.
Selection collect_selected(const engine::ScanResults& results, const DuplicateRequest& request,
                           const RequestedPaths& requested) {
  Selection selection{results.root, &request.paths, results.files, {}, {}};
  auto& targets = selection.targets;
  // Per target, the group holding it, while the targets are made.
  std::vector<std::uint32_t> group_of;
  // Per file of the scan, whether it is selected: as one of every duplicate, or by a path.
  enum Mark : std::uint8_t { kEvery = 1, kNamed = 2 };
  std::vector<std::uint8_t> marks(results.files ? results.files->file_count() : 0);

  const auto& distinct = requested.distinct();
  const auto& every = request.every_duplicate;
  std::optional<std::span<const engine::GroupKey>> only;
  if (every && every->only) only = *every->only;
  // Room for all at once: a million targets are not copied as they grow.
  std::size_t most = distinct.size();
  if (every) most += engine::count_duplicates(results, every->file_types, only);
  targets.reserve(most);
  group_of.reserve(most);
  if (every) {
    engine::for_each_duplicate_except(
        results, every->file_types, every->except, only,
        [&](std::size_t group, engine::ScannedFiles::Id file) {
          marks[file] |= kEvery;
          targets.emplace_back().file = file;
          group_of.push_back(static_cast<std::uint32_t>(group));
        });
  }
  if (!distinct.empty()) {
    // Each requested path to the first group holding it, so that the lookup costs one pass
    // over the store; the store keeps no text of its paths, so each is made once here.
    struct Place {
      std::uint32_t group = kNoGroup;
      engine::ScannedFiles::Id file = 0;
    };
    std::vector<Place> first_place(distinct.size());
    for (std::size_t g = 0; g < results.groups.size(); ++g) {
      for (const auto file : results.groups[g].files) {
        const auto found = requested.find(results.path(file));
        if (!found) continue;
        marks[file] |= kNamed;
        if (first_place[*found].group == kNoGroup) {
          first_place[*found] = {static_cast<std::uint32_t>(g), file};
        }
      }
    }
    for (std::size_t d = 0; d < distinct.size(); ++d) {
      const auto [group, file] = first_place[d];
      // Named already as one of every duplicate.
      if (group != kNoGroup && (marks[file] & kEvery) != 0) continue;
      auto& target = targets.emplace_back();
      target.text = distinct[d];
      target.file = file;
      group_of.push_back(group);
    }
  }
  select_every_name(results, marks, group_of, selection);

  // Once for each group, however many of its files are selected: whether the scan recorded
  // each of its files, and its copies that stay.
  struct GroupFacts {
    bool recorded = false;
    KeptCopies* kept = nullptr;
  };
  std::unordered_map<std::uint32_t, GroupFacts> facts_of_group;
  for (std::size_t t = 0; t < targets.size(); ++t) {
    Target& target = targets[t];
    if (group_of[t] == kNoGroup) {
      target.reason.fixed(reason::kNotListed);
      continue;
    }
    const auto& group = results.groups[group_of[t]];
    if (!engine::group_matches_file_types(results, group, request.file_types)) {
      target.reason.fixed(reason::kHidden);
      continue;
    }
    auto [facts, added] = facts_of_group.try_emplace(group_of[t]);
    if (added) {
      facts->second.recorded = std::all_of(group.files.begin(), group.files.end(), [&](auto other) {
        return results.identity(other).has_value();
      });
      if (facts->second.recorded) {
        auto& kept = *selection.kept.emplace_back(std::make_unique<KeptCopies>());
        for (const auto other : group.files) {
          if (marks[other] == 0) kept.files.push_back({other, *results.identity(other)});
        }
        facts->second.kept = &kept;
      }
    }
    if (!facts->second.recorded || results.root.empty()) {
      target.reason.fixed(reason::kNotRecorded);
      continue;
    }
    target.compared_in_part = results.fast_mode && group.file_size > engine::kFastPrefixBytes;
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
std::optional<Place> place_below(const std::string& root, std::string_view path, WhyNot& why_not) {
  const auto relative = path_below_root(root, path);
  if (!relative) {
    why_not.fixed(reason::kOutsideRoot);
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
  // Short of descriptors, a folder waits for one while fewer than `most` are held: past
  // that, its own folders took them, and the folder fails with the system's message. A unit
  // alone may need more than `most`: it holds up to half the limit, leaving the files it
  // compares room, and a folder past that fails as if the system had refused it.
  Folders(const platform::RootFolder& root, std::vector<std::string> folders, std::size_t most)
      : texts_(std::move(folders)) {
    opened_.resize(texts_.size());
    const std::size_t most_held = std::max(most, platform::open_file_limit() / 2);
    std::atomic<std::size_t> next{0}, held{0};
    engine::run_in_parts(std::min(texts_.size(), engine::pool_concurrency()), [&](std::size_t) {
      for (std::size_t i = next++; i < texts_.size(); i = next++) {
        const auto relative = platform::path_from_text(texts_[i]);
        for (unsigned tries = 0;; ++tries) {
          if (held.load() >= most_held) {
            opened_[i] = platform::FolderBelow::unreached(platform::FileOutcome(
                platform::FileErrorKind::out_of_descriptors, os_error_text(EMFILE)));
            break;
          }
          opened_[i] = platform::FolderBelow::reach(root, relative);
          const auto& status = opened_[i]->status();
          if (status.kind() != platform::FileErrorKind::out_of_descriptors || held.load() >= most ||
              tries == platform::kMostDescriptorWaits) {
            if (status.ok()) ++held;
            break;
          }
          std::this_thread::sleep_for(platform::descriptor_wait(tries));
        }
      }
    });
    for (std::size_t i = 0; i < texts_.size(); ++i) index_.emplace(texts_[i], i);
  }

  // A folder that was not reached fails every file in it with its status.
  const platform::FolderBelow& at(std::string_view folder) const {
    return *opened_[index_.at(folder)];
  }

 private:
  std::vector<std::string> texts_;
  std::vector<std::optional<platform::FolderBelow>> opened_;
  std::unordered_map<std::string_view, std::size_t> index_;  // into texts_
};

// The system's message without its " (os error N)".
std::string system_text(std::string_view text) {
  if (const auto at = text.rfind(" (os error ");
      at != std::string_view::npos && text.ends_with(')')) {
    text = text.substr(0, at);
  }
  return std::string(text);
}

// The system's message, or the program's own text.
void tell_why(WhyNot& why, const platform::FileOutcome& outcome) {
  if (outcome.kind() == platform::FileErrorKind::changed) return why.fixed(reason::kChanged);
  why.told(system_text(outcome.error()));
}

// Whether a copy that stays could not be looked at for a reason of its own, rather than
// being gone or changed: a read error, or no descriptor to spare.
bool troubled(const platform::FileOutcome& outcome) {
  return !outcome.ok() && outcome.kind() != platform::FileErrorKind::absent &&
         outcome.kind() != platform::FileErrorKind::changed;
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
// usual limit of 1,024 open files a process starts with; under a lower limit, a quarter
// of it, which leaves the files compared room.
constexpr std::size_t kMostOpenFolders = 512;

std::size_t most_open_folders() {
  return std::clamp<std::size_t>(platform::open_file_limit() / 4, 1, kMostOpenFolders);
}

// Where a copy that stays lies: its open folder and its name; no folder when its path is
// not below the root.
struct KeptPlace {
  const platform::FolderBelow* folder = nullptr;
  std::filesystem::path name;
};

std::vector<KeptPlace> places_of(const Selection& selection, const Folders& folders,
                                 const std::vector<KnownFile>& kept) {
  std::vector<KeptPlace> places(kept.size());
  for (std::size_t k = 0; k < kept.size(); ++k) {
    WhyNot unused;
    const std::string path = selection.files->path(kept[k].file);
    if (const auto place = place_below(selection.root, path, unused)) {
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
  // Why the last copy that could not be looked at could not, when neither gone nor changed:
  // with no copy to serve, that is the reason, not that none is left.
  std::string trouble;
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
      if (troubled(copy.status())) trouble = system_text(copy.status().error());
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
    if (!results) {
      const auto copy = platform::FileBelow::reach(*places[k].folder, places[k].name);
      if (troubled(copy.status())) {
        trouble = system_text(copy.status().error());
      } else if (copy.status().ok() && copy.identity() == kept[k].identity) {
        trouble = system_text(results.error());
      }
      continue;
    }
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
        tell_why(waiting[i]->reason, now);
        settled[i] = true;
      }
    }
  }
  for (std::size_t i = 0; i < waiting.size(); ++i) {
    if (settled[i]) continue;
    waiting[i]->differs = differs[i];
    if (!differs[i] && !itself[i] && !trouble.empty()) {
      waiting[i]->reason.told(trouble);
      continue;
    }
    waiting[i]->reason.fixed(differs[i]  ? reason::kDiffers
                             : itself[i] ? reason::kSameFile
                                         : reason::kNoCopyLeft);
  }
  return served;
}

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
  const auto not_found = removal ? reason::kFolderChanged : reason::kGone;
  if (!folder.status().ok()) {
    if (folder.status().kind() != platform::FileErrorKind::absent) {
      tell_why(target.reason, folder.status());
    } else {
      target.reason.fixed(unspellable ? reason::kNameNotText : not_found);
    }
    return;
  }
  const auto now = folder.identity();
  if (!now) {
    target.reason.told(now.error());
  } else if (!scanned_folder) {
    target.reason.fixed(reason::kNotRecorded);
  } else if (*now != *scanned_folder) {
    target.reason.fixed(not_found);
  } else if (unspellable && folder.holds_inode(scanned_file.inode)) {
    target.reason.fixed(reason::kNameNotText);
  } else if (removal) {
    target.gone = true;
  } else {
    target.reason.fixed(reason::kGone);
  }
}

void carry_out(const platform::FileBelow& file, const platform::FolderBelow& folder, bool removal,
               const DuplicateRequest& request, const Selection& selection, Target& target) {
  const auto outcome = carry_out_duplicate_action(request.action, file, request.destination_folder);
  if (outcome.ok()) {
    target.gone = true;
  } else if (outcome.kind() == platform::FileErrorKind::absent) {
    settle_absent(folder, removal, selection, target);
  } else {
    tell_why(target.reason, outcome);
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
void handle_unit(const Selection& selection, const Folders& folders, Action action,
                 const DuplicateRequest& request, const Unit& unit) {
  const std::string& root = selection.root;
  // Already gone counts as done for a removal; a move of nothing moved nothing.
  const bool removal = action != Action::move;
  std::vector<platform::FileBelow> reached;
  reached.reserve(unit.targets.size());
  std::vector<const platform::FolderBelow*> their_folders;
  std::vector<Target*> waiting;
  for (Target* target : unit.targets) {
    const std::string path = selection.path(*target);
    const auto place = place_below(root, path, target->reason);
    if (!place) continue;
    const auto& folder = folders.at(place->folder);
    auto file = platform::FileBelow::reach(folder, platform::path_from_text(place->name));
    if (file.status().kind() == platform::FileErrorKind::absent) {
      settle_absent(folder, removal, selection, *target);
    } else if (!file.status().ok()) {
      tell_why(target->reason, file.status());
    } else if (file.identity() != selection.identity(*target)) {
      target->reason.fixed(reason::kChanged);
    } else {
      reached.push_back(std::move(file));
      their_folders.push_back(&folder);
      waiting.push_back(target);
    }
  }
  const bool compare =
      action == Action::remove || (!waiting.empty() && waiting[0]->compared_in_part);
  const auto& kept = unit.kept->files;
  const bool check = (removal || compare) && !kept.empty() && !waiting.empty();
  std::vector<KeptPlace> places;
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
      waiting[i]->reason.fixed(reason::kKeptChanged);
      continue;
    }
    carry_out(reached[i], *their_folders[i], removal, request, selection, *waiting[i]);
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
    WhyNot unused;
    if (const auto place = place_below(selection.root, path, unused)) {
      folders.emplace_back(place->folder);
    }
  };
  for (const Target* target : unit.targets) add(selection.path(*target));
  for (const auto& other : unit.kept->files) add(selection.files->path(other.file));
  return folders;
}

// Runs handle_unit for every unit, on the work pool. The units go in batches whose folders
// stay few enough to be held open together.
void handle_all(Selection& selection, const DuplicateRequest& request, ActionCounts* counts) {
  const Action action = action_of(request.action);
  for (auto& target : selection.targets) {
    if (!target.reason.empty()) continue;
    if (action == Action::unknown) target.reason.fixed(reason::kUnknownAction);
    if (action == Action::move && !request.destination_folder) {
      target.reason.fixed(reason::kNoDestination);
    }
  }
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
    const Folders opened(root, std::move(folders), most);
    std::atomic<std::size_t> next{first};
    engine::run_in_parts(std::min(last - first, engine::pool_concurrency()), [&](std::size_t) {
      for (std::size_t i = next++; i < last; i = next++) {
        handle_unit(selection, opened, action, request, units[i]);
        if (counts) counts->done.fetch_add(units[i].targets.size(), std::memory_order_relaxed);
      }
    });
    first = last;
  }
}

// The further names of the files acted on, once their first names are done. A name goes
// only where its file's first name went, so a file that stayed keeps every name. After a
// move the file is at its destination: its other names in the scanned folder are removed
// then, as a delete removes them, and stay if the move failed.
void handle_later_names(Selection& selection, const DuplicateRequest& request,
                        ActionCounts* counts) {
  if (selection.later_names.empty()) return;
  for (const auto& [later, first] : std::exchange(selection.later_names, {})) {
    Target& target = selection.targets[later];
    target.later = false;
    const Target& lead = selection.targets[first];
    if (target.reason.empty() && !lead.gone) target.reason.told(lead.reason.text());
  }
  if (action_of(request.action) != Action::move) return handle_all(selection, request, counts);
  const DuplicateRequest unlink{{}, "delete", std::nullopt, request.file_types, std::nullopt};
  handle_all(selection, unlink, counts);
}

// Drops the entries `went` names, recomputes the wasted sizes and drops the groups left with
// fewer than two distinct files, keeping the order of the rest.
template <typename Went>
void drop_entries(engine::ScanResults& results, Went went) {
  for (auto& group : results.groups) group.erase_files(went);
  std::erase_if(results.groups,
                [](const engine::StoredGroup& g) { return g.distinct_files() < 2; });
}

// Called with the store locked: drops the entries whose file is gone, and those whose
// bytes were found to differ from a copy that stays, which are no copies of their group (a
// fast scan compared only their first part). An entry goes only while it still names the
// file that went: a scan started meanwhile may list another file under the same path, and
// compared its own.
void prune_groups(engine::ScanResults& results, const Selection& selection) {
  const auto& targets = selection.targets;
  if (std::none_of(targets.begin(), targets.end(),
                   [](const Target& t) { return t.gone || t.differs; })) {
    return;
  }
  if (results.files == selection.files) {
    // The same scan's list: its numbers name the same files.
    std::vector<bool> gone(results.files->file_count());
    for (const auto& target : targets) {
      if (target.gone || target.differs) gone[target.file] = true;
    }
    return drop_entries(results, [&](engine::ScannedFiles::Id file) { return bool(gone[file]); });
  }
  // A scan started meanwhile numbers its files anew: its entries are matched by path.
  std::vector<std::string> gone_paths;
  std::vector<const Target*> gone_targets;
  for (const auto& target : targets) {
    if (!target.gone) continue;
    gone_paths.push_back(selection.path(target));
    gone_targets.push_back(&target);
  }
  const RequestedPaths by_path(gone_paths);
  drop_entries(results, [&](engine::ScannedFiles::Id file) {
    const auto found = by_path.find(results.path(file));
    if (!found) return false;
    const auto identity = results.identity(file);
    return !identity || *identity == selection.identity(*gone_targets[by_path.distinct()[*found]]);
  });
}

}  // namespace

Result<HandledDuplicates> handle_duplicates(engine::ScannerState& state, DuplicateRequest request,
                                            ActionCounts* counts) {
  std::lock_guard one_at_a_time(state.actions_mutex);
  // The request's list is the only text of the paths it names: the index and the targets
  // name them by number.
  const RequestedPaths requested(request.paths);
  Selection selection;
  {
    std::lock_guard lock(state.mutex);
    if (!state.results) return Failure{std::string(kNoActiveScanText)};
    // Expanded over other results, the compact form would name other files.
    if (request.every_duplicate && request.every_duplicate->generation != state.generation.load()) {
      return Failure{std::string(kOtherResultsText)};
    }
    selection = collect_selected(*state.results, request, requested);
  }

  if (counts) {
    counts->total.store(selection.targets.size());
    counts->counted.store(true);
  }
  handle_all(selection, request, counts);
  handle_later_names(selection, request, counts);
  if (counts) counts->done.store(selection.targets.size());

  HandledDuplicates reply;
  {
    std::lock_guard lock(state.mutex);
    if (!state.results) return Failure{std::string(kNoActiveScanText)};
    prune_groups(*state.results, selection);
    reply.summary = engine::summarize_results(state.results, request.file_types);
  }
  for (auto& target : selection.targets) {
    if (target.gone) continue;
    std::string path = target.text == kNoText ? selection.files->path(target.file)
                                              : std::move(request.paths[target.text]);
    reply.failedPaths.push_back(path);
    reply.failures.push_back({std::move(path), target.reason.text()});
  }
  return reply;
}

}  // namespace pairloom
