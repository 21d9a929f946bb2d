// Reaching a folder below an open folder one name at a time. No link on the way is followed
// and the length of the whole path does not matter, so a folder swapped for a link since it
// was listed, or a tree deeper than the system's path limit, cannot mislead the caller.
#pragma once

#include <filesystem>

#include "platform/linux/unique_fd.hpp"
#include "platform/result.hpp"

namespace pairloom::platform {

// Opens the folder `relative` below the open folder `at` (AT_FDCWD for the working folder):
// one openat2 that follows no link at any step, or where the system lacks it, an openat
// with O_NOFOLLOW per step. "." parts are passed over; an absolute path or a ".." part is
// refused with EINVAL. An empty `relative` opens `at` itself again.
Result<UniqueFd> open_folder_by_names(int at, const std::filesystem::path& relative);

// As above, for callers that tell errors apart: 0 or the errno value.
int open_folder_by_names(int at, const std::filesystem::path& relative, UniqueFd& folder);

}  // namespace pairloom::platform
