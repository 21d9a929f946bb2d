// Decompression of one brotli stream (RFC 7932), as the asset scheme needs it per request.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace pairloom::config {

// The plain bytes, or nothing when the stream is damaged or ends early; no partial output
// is ever returned. Works through the stream in steps of 4 KiB of input and output.
std::optional<std::vector<std::uint8_t>> decompress_brotli(std::string_view stream);

}  // namespace pairloom::config
