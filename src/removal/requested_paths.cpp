#include "removal/requested_paths.hpp"

#include <algorithm>
#include <bit>
#include <functional>

namespace pairloom {

RequestedPaths::RequestedPaths(const std::vector<std::string>& paths) : paths_(paths) {
  // At most half full, so that a probe ends soon.
  slots_.assign(std::bit_ceil(std::max<std::size_t>(paths.size() * 2, 16)), kEmpty);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::size_t slot = slot_of(paths[i]);
    if (slots_[slot] != kEmpty) continue;
    slots_[slot] = static_cast<std::uint32_t>(distinct_.size());
    distinct_.push_back(static_cast<std::uint32_t>(i));
  }
  distinct_.shrink_to_fit();
}

// The slot holding the text, or the empty slot where it would go.
std::size_t RequestedPaths::slot_of(std::string_view text) const {
  const std::size_t mask = slots_.size() - 1;
  const std::size_t hash = std::hash<std::string_view>{}(text);
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const std::uint32_t held = slots_[slot];
    if (held == kEmpty || paths_[distinct_[held]] == text) return slot;
  }
}

std::optional<std::size_t> RequestedPaths::find(std::string_view text) const {
  const std::uint32_t held = slots_[slot_of(text)];
  if (held == kEmpty) return std::nullopt;
  return held;
}

}  // namespace pairloom
