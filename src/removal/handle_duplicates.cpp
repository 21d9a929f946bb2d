/*
 * Runs a removal request. Under the store's lock it picks the targets. Without the lock it runs
 * the file operations. Under the lock again it prunes the groups and builds the summary. Last, it
 * names each target that did not go.
 */
#include "removal/handle_duplicates.hpp"

#include <mutex>
#include <string>
#include <utility>

#include "removal/pruning.hpp"
#include "removal/removal_run.hpp"
#include "removal/requested_paths.hpp"
#include "removal/selection.hpp"

namespace pairloom {

Result<HandledDuplicates> handle_duplicates(engine::ScannerState& state, DuplicateRequest request,
                                            ActionCounts* counts) {
  // Held for the whole call and taken before state.mutex, so actions never interleave.
  std::lock_guard one_at_a_time(state.actions_mutex);
  // The request's list is the only text of the paths it names: the index and the targets
  // name them by number.
  const RequestedPaths requested(request.paths);
  removal::Selection selection;
  {
    std::lock_guard lock(state.mutex);
    if (!state.results) return Failure{std::string(kNoActiveScanText)};
    // Expanded over other results, the compact form would name other files.
    if (request.every_duplicate && request.every_duplicate->generation != state.generation.load()) {
      return Failure{std::string(kOtherResultsText)};
    }
    selection = removal::collect_selected(*state.results, request, requested);
  }

  // Total and counted are set before any file is touched.
  if (counts) {
    counts->total.store(selection.targets.size());
    counts->counted.store(true);
  }
  removal::run_removal(selection, request.action, request.destination_folder, counts);
  removal::run_later_names(selection, request.action, request.destination_folder, counts);
  if (counts) counts->done.store(selection.targets.size());

  HandledDuplicates reply;
  {
    std::lock_guard lock(state.mutex);
    // The lock was released during the file operations, so the store is checked again.
    if (!state.results) return Failure{std::string(kNoActiveScanText)};
    removal::prune_groups(*state.results, selection);
    reply.summary = engine::summarize_results(state.results, request.file_types);
  }
  for (auto& target : selection.targets) {
    if (target.gone) continue;
    // Targets from the compact form have no text in the request, so their path comes from the
    // scanned list. Requested ones are moved out, because the request is not read after this.
    std::string path = target.requested_path == removal::kNotRequested
                           ? selection.files->path(target.file)
                           : std::move(request.paths[target.requested_path]);
    reply.failedPaths.push_back(path);
    reply.failures.push_back({std::move(path), target.reason.text()});
  }
  return reply;
}

}  // namespace pairloom
