// The content type of an asset response, decided from the requested path and the bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace pairloom::config {

// The type that a known file signature gives the bytes, if any.
std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> bytes);

// ".svg" paths first (without looking at the bytes), then the signatures, then the ending
// of the path; an unknown ending is served as HTML.
std::string_view content_type_for(std::string_view path, std::span<const std::uint8_t> bytes);

}  // namespace pairloom::config
