// handle_duplicates: carries out the user's action on the selected duplicates, then brings
// the result store in line with the disk. The one way into the removal: its parts
// (selection, kept_copies, removal_run, pruning) keep these promises only together.
#pragma once

#include "engine/scan_results.hpp"
#include "platform/result.hpp"
#include "removal/handled_duplicates.hpp"
#include "removal/removal_reasons.hpp"
#include "removal/removal_request.hpp"

namespace pairloom {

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
// nothing stays to check and the user's choice stands. A file with several names in its
// group goes with all of them, or keeps all of them.
//
// A request with `every_duplicate` made for the results of another scan than the one the
// store holds fails with kOtherResultsText, and nothing is touched.
//
// The reply comes from each file's own outcome: a selected path leaves its group when its
// file was handled (or, for delete and trash, was already gone from the folder the scan
// walked); every other selected path is named in failedPaths and failures, whatever the
// store holds by then, with its Reason's text or the system's message. One whose bytes were
// found to differ from the copy that stays leaves its group too: it is no copy of it.
//
// `counts`, when given, follow the action as it goes.
Result<HandledDuplicates> handle_duplicates(engine::ScannerState& state, DuplicateRequest request,
                                            ActionCounts* counts = nullptr);

}  // namespace pairloom
