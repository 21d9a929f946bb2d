// How much of each file a duplicate scan compares (see duplicate_confirmation.hpp).
#pragma once

#include <string_view>

namespace pairloom::engine {

// fast: the first 64 KiB; deep: the whole content.
enum class ScanMode { fast, deep };

// The page's text for a mode: "fast" exactly is the fast mode, any other text the deep one.
inline ScanMode scan_mode_of(std::string_view text) {
  return text == "fast" ? ScanMode::fast : ScanMode::deep;
}

}  // namespace pairloom::engine
