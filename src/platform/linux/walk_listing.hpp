// Reading one folder for the directory walk: opening it below its parent without following
// a link or crossing into another mount, listing its names, and one metadata read per entry
// that also tells a mount point from a plain folder.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "platform/directory_walker.hpp"
#include "platform/linux/unique_fd.hpp"
#include "platform/result.hpp"

namespace pairloom::platform::walk {

// Which mount a folder lies on, so that a mount point among its entries can be told apart.
struct MountIdentity {
  std::uint64_t device = 0;
  std::uint64_t mount_id = 0;
  bool has_mount_id = false;
};

// One entry of a listed folder, as its metadata read left it.
struct EntryRecord {
  std::size_t name_offset = 0;  // where its name begins in the folder's names
  std::uint32_t name_length = 0;
  int error = 0;  // the errno of a failed read; nothing below is set then
  EntryType type = EntryType::kOther;
  std::uint64_t length = 0;
  std::int64_t modified_seconds = 0;
  std::uint32_t modified_nanoseconds = 0;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t links = 0;
  std::uint64_t mount_id = 0;
  bool has_mount_id = false;

  MountIdentity mount() const { return {device, mount_id, has_mount_id}; }
};

// The walk's root, read without following a link; a root that is a link to a folder gives
// the folder's own record, typed as a folder. A failed read sets only `error`.
EntryRecord read_root(const std::string& root);

// The entry `name` of the open folder `folder`, which lies on `folder_mount`. A folder or a
// file that is the root of a mount (a bind mount of the same file system too) is typed as a
// link.
EntryRecord read_entry(int folder, const char* name, const MountIdentity& folder_mount);

// Opens the folder `relative` (names separated by '/') below the open folder `base` into
// `folder`: no link is followed and no mount point is crossed on the way. 0 or the errno
// value.
int open_below(int base, const std::string& relative, UniqueFd& folder);

// Reads every name of an open folder but "." and "..", each followed by a NUL, through
// `buffer`, and counts them; gives up early once `stop` is set. Returns 0 or an errno value;
// on failure what was read so far stays in `names`.
int read_names(int folder, std::span<char> buffer, const std::atomic<bool>& stop,
               std::string& names, std::size_t& count);

}  // namespace pairloom::platform::walk
