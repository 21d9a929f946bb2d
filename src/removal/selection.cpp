#include "removal/selection.hpp"

#include <algorithm>
#include <span>
#include <unordered_map>

#include "engine/duplicate_confirmation.hpp"
#include "engine/scan_queries.hpp"

namespace pairloom::removal {
namespace {

constexpr std::uint32_t kNoGroup = UINT32_MAX;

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

}  // namespace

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
    engine::for_each_duplicate_except(results, every->file_types, every->except, only,
                                      [&](std::size_t group, engine::ScannedFiles::Id file) {
                                        marks[file] |= kEvery;
                                        targets.emplace_back().file = file;
                                        group_of.push_back(static_cast<std::uint32_t>(group));
                                      });
  }
  if (!distinct.empty()) {
    // Each requested path to the first group holding it, so that the lookup costs one pass
    // over the store; the store keeps no text of its paths, so each is made once here.
    struct FirstListing {
      std::uint32_t group = kNoGroup;
      engine::ScannedFiles::Id file = 0;
    };
    std::vector<FirstListing> first_place(distinct.size());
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
      target.requested_path = distinct[d];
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
      target.reason.set(Reason::kNotListed);
      continue;
    }
    const auto& group = results.groups[group_of[t]];
    if (!engine::group_matches_file_types(results, group, request.file_types)) {
      target.reason.set(Reason::kHidden);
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
      target.reason.set(Reason::kNotRecorded);
      continue;
    }
    target.compared_in_part = results.fast_mode && group.file_size > engine::kFastPrefixBytes;
    target.kept = facts->second.kept;
  }
  return selection;
}

}  // namespace pairloom::removal
