// handle_duplicates: carries out the user's action on the selected duplicates, then brings
// the result store in line with the disk.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/reply_records.hpp"
#include "engine/scan_queries.hpp"
#include "engine/scan_results.hpp"
#include "platform/result.hpp"

namespace pairloom {

inline constexpr std::string_view kNoActiveScanText = "No active scan state";
inline constexpr std::string_view kOtherResultsText =
    "The selection was made for other scan results; scan again";

// Why a selected file was not handled, besides the system's own messages (which come
// without their " (os error N)").
namespace failure_reason {
inline constexpr std::string_view kChanged = "The file changed since the scan";
inline constexpr std::string_view kNoCopyLeft = "No unchanged copy of the file is left to keep";
inline constexpr std::string_view kSameFile =
    "The copy that stays is this same file under another name";
inline constexpr std::string_view kKeptChanged =
    "The copy that stays changed while its group was being removed";
inline constexpr std::string_view kDiffers = "The file's bytes differ from the copy that stays";
inline constexpr std::string_view kNotListed = "The file is not in the scan results";
inline constexpr std::string_view kHidden = "The file's type is hidden by the file-type filter";
inline constexpr std::string_view kNotRecorded = "The scan kept no record of this file";
inline constexpr std::string_view kOutsideRoot = "The file is not below the scanned folder";
inline constexpr std::string_view kNameNotText =
    "The file's name is not valid UTF-8, so its path cannot name it";
inline constexpr std::string_view kGone = "The file is no longer at its path";
inline constexpr std::string_view kFolderChanged =
    "The folder that held the file is no longer the folder the scan walked";
inline constexpr std::string_view kUnknownAction = "Unknown action";
inline constexpr std::string_view kNoDestination = "No destination folder was given";
}  // namespace failure_reason

// Every duplicate of a filter as the page holds it: every name but those of the first file of
// each group passing `file_types`, less those whose path is in `except`; of the groups `only`
// alone when given. Named this way, a selection of a million files is never a million path
// texts.
// It stands for files only in the results it was made for: those of the scan `generation`.
struct EveryDuplicate {
  std::vector<std::string> file_types;
  std::vector<std::string> except;                   // sorted
  std::optional<std::vector<engine::GroupKey>> only;  // sorted
  std::uint64_t generation = 0;
};

struct DuplicateRequest {
  std::vector<std::string> paths;  // as the page received them in the groups
  std::string action;              // "trash", "move" or "delete", exactly
  std::optional<std::string> destination_folder;
  std::vector<std::string> file_types;
  // When given, its files are the first selected, in the order of get_all_duplicates, and
  // `paths` follow.
  std::optional<EveryDuplicate> every_duplicate;
};

// How far an action is, for its progress reports: `total` is the number of selected files
// and `done` how many of them are settled (handled or failed). Both are set before any file
// is touched, and then `counted` turns true; `done` is `total` once the action returns.
struct ActionCounts {
  std::atomic<std::uint64_t> done{0};
  std::atomic<std::uint64_t> total{0};
  std::atomic<bool> counted{false};
};

// Actions run one at a time (see ScannerState::actions_mutex). The store's lock is held
// twice, for the in-memory work only; the file operations run between, in parallel on the
// work pool.
//
// Each selected file is reached from the scan's root without following links below it and
// acted on only while it is the file the scan compared, unchanged (device, inode, size and
// last-write time). Before a delete or a trash removes it, a copy of its group that is not
// selected must still be there under its listed path, unchanged, reached the same way, and
// be another file (two names of one inode are no copies of each other); before a delete,
// and after a fast scan for a file larger than the compared part, the file is also compared
// in full with that copy. Right before each removal that copy is looked at again: once it
// changed, nothing more of its group is removed. With every copy of a group selected,
// nothing stays to check and the user's choice stands.
//
// A request with `every_duplicate` made for the results of another scan than the one the
// store holds fails with kOtherResultsText, and nothing is touched.
//
// The reply comes from each file's own outcome: a selected path leaves its group when its
// file was handled (or, for delete and trash, was already gone from the folder the scan
// walked); every other selected path is named in failedPaths and failures, whatever the
// store holds by then. One whose bytes were found to differ from the copy that stays leaves
// its group too: it is no copy of it.
//
// `counts`, when given, follow the action as it goes.
Result<HandledDuplicates> handle_duplicates(engine::ScannerState& state, DuplicateRequest request,
                                            ActionCounts* counts = nullptr);

}  // namespace pairloom
