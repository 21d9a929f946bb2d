// The file operation on one selected duplicate: to the trash, into a folder, or deleted.
// Moving never replaces a file: a taken name gives way to "name (2).ext", "name (3).ext", ...
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_operations.hpp"

namespace pairloom {

// True when the file has left its place: trashed, moved or deleted. An unknown action, or
// "move" without a folder, does nothing and gives false.
bool carry_out_duplicate_action(std::string_view action, const std::filesystem::path& file,
                                const std::optional<std::string>& destination_folder);

using RenameOperation = platform::FileOutcome (*)(const std::filesystem::path& from,
                                                  const std::filesystem::path& to);

// Moves the file into the folder under the first free name. Where renaming fails (another
// file system), the file is copied to a new file and the source removed only once the copy
// is complete; a failed copy leaves nothing behind.
platform::FileOutcome move_into_folder(const std::filesystem::path& file,
                                       const std::filesystem::path& folder,
                                       RenameOperation rename = platform::rename_no_replace);

// "name (n).ext" for n of 2 and more; the name itself for n of 1.
std::filesystem::path numbered_name(const std::filesystem::path& name, unsigned number);

}  // namespace pairloom
