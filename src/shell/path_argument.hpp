// Path texts that come from a page. Every system call reads a path only up to its first
// U+0000, so a text holding one would name another file than the one the page sent.
#pragma once

#include <string_view>

namespace pairloom::shell {

inline constexpr std::string_view kPathHoldsNulText = "path contains a NUL character";

inline bool path_holds_nul(std::string_view text) {
  return text.find('\0') != std::string_view::npos;
}

}  // namespace pairloom::shell
