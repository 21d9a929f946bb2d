// format_size: the one rule by which a byte count becomes a size text ("1.5 MB").
#pragma once

#include <cstdint>
#include <string>

namespace pairloom {

std::string format_size(std::uint64_t bytes);

}  // namespace pairloom
