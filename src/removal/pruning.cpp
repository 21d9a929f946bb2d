#include "removal/pruning.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "removal/requested_paths.hpp"

namespace pairloom::removal {
namespace {

// Drops the entries `went` names, recomputes the wasted sizes and drops the groups left with
// fewer than two distinct files, keeping the order of the rest.
template <typename Went>
void drop_entries(engine::ScanResults& results, Went went) {
  for (auto& group : results.groups) group.erase_files(went);
  std::erase_if(results.groups,
                [](const engine::StoredGroup& g) { return g.distinct_files() < 2; });
}

}  // namespace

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

}  // namespace pairloom::removal
