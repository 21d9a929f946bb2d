// The first free name in a folder: the name itself, then "name (2).ext", "name (3).ext", ...
// Moving and trashing never replace a file, so each tries names until one is free.
#pragma once

#include <filesystem>
#include <functional>

#include "platform/file_operations.hpp"

namespace pairloom::platform {

// More names than any folder is expected to hold of one file; past it the search gives up
// rather than run on.
inline constexpr unsigned kMostNumberedNames = 10'000;

// "name (n).ext" for n of 2 and more; the name itself for n of 1.
std::filesystem::path numbered_name(const std::filesystem::path& name, unsigned number);

// Calls `attempt` with each numbered name in turn while it fails with name_taken; any other
// outcome ends the search at once. Fails once kMostNumberedNames names were taken.
FileOutcome with_first_free_name(
    const std::filesystem::path& name,
    const std::function<FileOutcome(const std::filesystem::path& candidate)>& attempt);

}  // namespace pairloom::platform
