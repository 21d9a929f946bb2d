// Which file a directory entry named: its file system, its number there, and its size.
#pragma once

#include <cstdint>

namespace pairloom::platform {

struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;

  bool operator==(const FileIdentity&) const = default;
};

}  // namespace pairloom::platform
