// AssetTable: the page's files, each one brotli stream, compiled into the program by the
// asset embedder. The table is a sorted constant array, so a lookup is a binary search that
// allocates nothing and needs no set-up at start.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace pairloom::config {

struct AssetEntry {
  std::string_view path;  // "/assets/index-….js": begins with "/", compared exactly
  std::string_view data;  // one brotli stream
};

class AssetTable {
 public:
  // The entries must be sorted by path (the embedder writes them so).
  constexpr explicit AssetTable(std::span<const AssetEntry> entries) : entries_(entries) {}

  // The entry stored under exactly this key, or null.
  const AssetEntry* find(std::string_view key) const;

  // The decompressed bytes of the entry; nothing when there is no such entry or its stream
  // does not decompress. Every call decompresses afresh.
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;

  std::span<const AssetEntry> list() const { return entries_; }

 private:
  std::span<const AssetEntry> entries_;
};

}  // namespace pairloom::config
