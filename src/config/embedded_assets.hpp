// The data that the asset embedder compiles into the program from the page build: the asset
// table and the default window icon (the product icon reduced to 32 x 32 RGBA).
#pragma once

#include <cstdint>
#include <span>

#include "config/asset_table.hpp"

namespace pairloom::config {

inline constexpr std::uint32_t kWindowIconSize = 32;
inline constexpr std::size_t kWindowIconBytes = kWindowIconSize * kWindowIconSize * 4;

const AssetTable& embedded_asset_table();

// Rows top to bottom, 8-bit R, G, B, A per pixel, not premultiplied.
std::span<const std::uint8_t, kWindowIconBytes> default_window_icon_rgba();

}  // namespace pairloom::config
