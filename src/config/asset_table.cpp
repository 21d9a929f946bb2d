/*
 * Looks up embedded entries by exact path with a binary search over the sorted entries, and
 * decompresses the found one on every get.
 */
#include "config/asset_table.hpp"

#include <algorithm>

#include "config/brotli_stream.hpp"

namespace pairloom::config {

const AssetEntry* AssetTable::find(std::string_view key) const {
  const auto found = std::lower_bound(
      entries_.begin(), entries_.end(), key,
      [](const AssetEntry& entry, std::string_view wanted) { return entry.path < wanted; });
  // lower_bound gives the first entry not less than the key, so an exact comparison is still
  // needed.
  if (found == entries_.end() || found->path != key) return nullptr;
  return &*found;
}

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view key) const {
  const AssetEntry* entry = find(key);
  if (entry == nullptr) return std::nullopt;
  return decompress_brotli(entry->data);
}

}  // namespace pairloom::config
