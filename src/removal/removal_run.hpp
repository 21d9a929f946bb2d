// The file operations of a removal: the selected files by group, in small units run in
// parallel on the work pool, each checked against the copy of its group that stays; then
// the further names of the files acted on.
#pragma once

#include <optional>
#include <string>

#include "removal/removal_request.hpp"
#include "removal/selection.hpp"

namespace pairloom::removal {

// Acts on every target without a reason: sets its `gone` when its file is gone, else its
// reason. A target of a further name waits for run_later_names. `counts`, when given, count
// the targets settled.
void run_removal(Selection& selection, std::optional<FileAction> action,
                 const std::optional<std::string>& destination_folder, ActionCounts* counts);

// The further names of the files acted on, once their first names are done. A name goes
// only where its file's first name went, so a file that stayed keeps every name. After a
// move the file is at its destination: its other names in the scanned folder are removed
// then, as a delete removes them, and stay if the move failed.
void run_later_names(Selection& selection, std::optional<FileAction> action,
                     const std::optional<std::string>& destination_folder, ActionCounts* counts);

}  // namespace pairloom::removal
