// The check of the copy that stays: before a selected file leaves, a copy of its group that
// is not selected must still be under its listed path, unchanged, and another file; when
// asked, holding the same bytes.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <vector>

#include "platform/file_below.hpp"
#include "removal/held_folders.hpp"
#include "removal/selection.hpp"

namespace pairloom::removal {

// Where a copy that stays lies: its open folder and its name; no folder when its path is
// not below the root.
struct KeptCopyPlace {
  const platform::FolderBelow* folder = nullptr;
  std::filesystem::path name;
};

std::vector<KeptCopyPlace> places_of(const Selection& selection, const HeldFolders& folders,
                                     const std::vector<KnownFile>& kept);

// For each waiting file, the copy that stays that vouches for it (its index in `kept`):
// one that is not selected, still under its listed path, unchanged, holding (when
// `compare`) the same bytes, and for a removal another file than the waiting one. A file
// with none gets its reason.
std::vector<std::optional<std::size_t>> check_kept_copies(
    const std::vector<KnownFile>& kept, const std::vector<KeptCopyPlace>& places, bool compare,
    bool removal, const std::vector<Target*>& waiting,
    const std::vector<const platform::FileBelow*>& files);

// Whether the copy that vouched for a removal is still there unchanged. Once one is not,
// the rest of its group stays where it is.
bool kept_copy_holds(KeptCopies& kept, const KeptCopyPlace& place, const KnownFile& copy);

}  // namespace pairloom::removal
