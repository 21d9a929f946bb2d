// The files an action on the results is asked to handle. The page names them either one by
// one (`paths`) or, when it holds every duplicate of a filter, in a compact form that stays
// small however many files that is:
//   "selection": {"generation": n, "fileTypes": [...], "except": [paths], "plus": [paths]}
// meaning every path but those of the first file of each group passing `fileTypes` (the
// paths of get_all_duplicates, in its order), less `except`, then `plus` in its own order. With
// "groups": [{"hashOrName", "fileSize"}], only of those groups (the groups of a page). The
// action expands the form under the store's lock, into the scan's files rather than texts,
// and only over the results of the scan `generation` (the number a page came with).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/argument_reader.hpp"
#include "platform/result.hpp"
#include "removal/removal_request.hpp"

namespace pairloom {

struct RequestedFiles {
  std::vector<std::string> paths;  // `plus`, with a selection
  std::optional<EveryDuplicate> every_duplicate;
};

// `selection` when the request holds one (not null), else `paths`.
Result<RequestedFiles> requested_files(const ArgumentReader& args);

}  // namespace pairloom
