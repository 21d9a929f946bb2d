// analyze_disk: where the space under a root folder goes. Each direct subfolder of the root
// is walked two levels deep, excluded paths skipped; the reply holds the four largest
// subfolders with their share, the five largest extensions under readable labels, and the
// bytes counted in all. Files lying directly in the root count nowhere.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "commands/reply_records.hpp"

namespace pairloom {

// Never fails: a root that cannot be listed gives the empty analysis.
DiskAnalysis analyze_disk(std::string_view path, std::span<const std::string> exclusions);

// The lower-cased extension of a path's final name ("" for a name ending in a dot), or
// "others" for a name without one.
std::string extension_key(std::string_view path);

// "Images (.jpg)", "Others", "Files (.xyz)", ... for an extension key.
std::string extension_label(std::string_view key);

}  // namespace pairloom
