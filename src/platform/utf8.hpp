// Texts from the system (paths, labels, mount points) are bytes; every reply and comparison
// takes them as UTF-8 with each invalid sequence replaced by U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace pairloom {

bool is_valid_utf8(std::string_view bytes);

// Replaces each maximal invalid subsequence by U+FFFD; valid input comes back unchanged.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace pairloom
