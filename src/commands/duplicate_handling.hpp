// handle_duplicates: carries out the user's action on the selected duplicates, then brings
// the result store in line with the disk.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "commands/reply_records.hpp"
#include "engine/scan_results.hpp"
#include "platform/result.hpp"

namespace pairloom {

inline constexpr std::string_view kNoActiveScanText = "No active scan state";

struct DuplicateRequest {
  std::vector<std::string> paths;  // as the page received them in the groups
  std::string action;              // "trash", "move" or "delete", exactly
  std::optional<std::string> destination_folder;
  std::vector<std::string> file_types;
};

// The store's lock is held twice, for the in-memory work only; the file operations run
// between. Each selected file is reached from the scan's root without following links below
// it and acted on only while it is the regular file the scan compared (same device, inode
// and size); after a fast scan, a file larger than the compared part is first compared in
// full with a copy of its group that stays. A selected path leaves its group only when its
// file is gone: its operation succeeded, or the file no longer existed. Every other path
// stays, so that the results never hide a copy still on disk, and is named in the reply's
// failedPaths together with the summary for the request's filter.
Result<HandledDuplicates> handle_duplicates(engine::ScannerState& state,
                                            const DuplicateRequest& request);

}  // namespace pairloom
