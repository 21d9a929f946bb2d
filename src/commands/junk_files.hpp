// scan_junk and clean_junk_files: the stale files of the user's temporary folder, at most
// three levels below it. Stale means last written, and last changed in status, more than
// seven days (604,800 whole seconds) ago: a file moved or unpacked into the folder a moment
// ago may carry an old write time, but its status-change time is new, as the system's own
// temporary-file cleaner judges. A folder moved in keeps the times of what it holds, so a
// file is stale only when the folders between the temporary folder and it are stale too. The
// temporary folder is shared between users on Linux, so only regular files owned by the current
// user are ever counted or removed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "commands/reply_records.hpp"
#include "platform/file_metadata.hpp"

namespace pairloom {

// Whether a moment lies more than 604,800 whole seconds (seven days) before `now`: a time
// in the future never does; the fraction of a second does not count.
bool is_past_stale_age(const platform::FileTime& time, const platform::FileTime& now);

// Both the last-write and the status-change time past the stale age: the one rule of the
// scan's count and of the clean.
bool is_stale_file(const platform::FileMetadata& metadata, const platform::FileTime& now);

// The clock that ages are taken against, read anew for every file.
using JunkClock = platform::FileTime (*)();

JunkReport scan_junk(std::span<const std::string> exclusions,
                     JunkClock now = platform::current_time);

// Removes the junk files; the sentence with the bytes actually freed.
std::string clean_junk_files(std::span<const std::string> exclusions,
                             JunkClock now = platform::current_time);

// The same, below a given folder; for the two commands and their tests.
std::uint64_t measure_junk(const std::filesystem::path& folder,
                           std::span<const std::string> exclusions,
                           JunkClock now = platform::current_time);
std::uint64_t remove_junk(const std::filesystem::path& folder,
                          std::span<const std::string> exclusions,
                          JunkClock now = platform::current_time);

}  // namespace pairloom
