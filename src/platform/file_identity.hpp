// Which file a directory entry named: its file system, its number there, its size and its
// last-write time. A file rewritten in place keeps its number but not its write time.
#pragma once

#include <cstdint>

namespace pairloom::platform {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modified_nanoseconds = 0;  // since 1970-01-01, negative before

  bool operator==(const FileIdentity&) const = default;
};

// Which folder a path named: its file system and its number there.
struct FolderIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;

  bool operator==(const FolderIdentity&) const = default;
};

constexpr std::int64_t nanoseconds_since_epoch(std::int64_t seconds, std::int64_t nanoseconds) {
  return seconds * 1'000'000'000 + nanoseconds;
}

}  // namespace pairloom::platform
