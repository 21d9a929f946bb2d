// The file operation on one selected duplicate: to the trash, into a folder, or deleted.
// Each acts on the file as it was reached below the scan's root (see platform::FileBelow),
// never through its path. Moving never replaces a file: a taken name gives way to
// "name (2).ext", "name (3).ext", ...
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_below.hpp"
#include "removal/removal_request.hpp"

namespace pairloom {

// Ok when the file has left its place: trashed, moved or deleted. A move without a folder
// does nothing and fails.
platform::FileOutcome carry_out_file_action(FileAction action, const platform::FileBelow& file,
                                            const std::optional<std::string>& destination_folder);

// The part of a scanned path below the scan's root, which the walk joined to the root with
// one '/' (none after a root that ends in one); nullopt when the path is not below it.
std::optional<std::string_view> path_below_root(std::string_view root, std::string_view path);

}  // namespace pairloom
