// The metadata of one file for the file properties dialog.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "commands/reply_records.hpp"
#include "platform/file_metadata.hpp"
#include "platform/result.hpp"

namespace pairloom {

// Links followed; fails with the system's error text.
Result<FileProperties> get_file_properties(std::string_view path);

// The path's final name, a trailing separator not counting; the whole path when it ends in
// a root or a parent-folder reference.
std::string final_component(std::string_view path);

// Whole seconds since 1970, the fraction dropped; 0 for a time before 1970.
std::uint64_t whole_seconds_since_1970(const platform::FileTime& time);

}  // namespace pairloom
