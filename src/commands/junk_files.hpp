// scan_junk and clean_junk_files: the stale files of the user's temporary folder, at most
// three levels below it. Stale means last written more than seven days (604,800 whole
// seconds) ago. The temporary folder is shared between users on Linux, so only regular
// files owned by the current user are ever counted or removed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "commands/reply_records.hpp"
#include "platform/file_metadata.hpp"

namespace pairloom {

// A time in the future is never stale; the fraction of a second does not count.
bool is_stale_file(const platform::FileTime& modified, const platform::FileTime& now);

JunkReport scan_junk(std::span<const std::string> exclusions);

// Removes the junk files; the sentence with the bytes actually freed.
std::string clean_junk_files(std::span<const std::string> exclusions);

// The same, below a given folder; for the two commands and their tests.
std::uint64_t measure_junk(const std::filesystem::path& folder,
                           std::span<const std::string> exclusions);
std::uint64_t remove_junk(const std::filesystem::path& folder,
                          std::span<const std::string> exclusions);

}  // namespace pairloom
