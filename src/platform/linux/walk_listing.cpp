#include "platform/linux/walk_listing.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/linux/folder_by_names.hpp"
#include "platform/os_error.hpp"

namespace pairloom::platform::walk {
namespace {

constexpr unsigned kWanted =
    STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_SIZE | STATX_MTIME | STATX_INO | STATX_MNT_ID;

// The kernel answers for a mount point with the mounted folder, which either says it is a
// mount's root or lies on another mount or device than the folder that lists it.
bool is_mount_point(const struct statx& info, const MountIdentity& parent) {
  if ((info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
      (info.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0) {
    return true;
  }
  if ((info.stx_mask & STATX_MNT_ID) != 0 && parent.has_mount_id &&
      info.stx_mnt_id != parent.mount_id) {
    return true;
  }
  return makedev(info.stx_dev_major, info.stx_dev_minor) != parent.device;
}

EntryRecord record_of(const struct statx& info) {
  EntryRecord record;
  const unsigned mode = info.stx_mode;
  if (S_ISREG(mode)) {
    record.type = EntryType::kFile;
  } else if (S_ISLNK(mode)) {
    record.type = EntryType::kLink;
  } else if (S_ISDIR(mode)) {
    record.type = EntryType::kDirectory;
  }
  record.length = info.stx_size;
  record.modified_seconds = info.stx_mtime.tv_sec;
  record.modified_nanoseconds = info.stx_mtime.tv_nsec;
  record.device = makedev(info.stx_dev_major, info.stx_dev_minor);
  record.inode = info.stx_ino;
  record.links = info.stx_nlink;
  record.has_mount_id = (info.stx_mask & STATX_MNT_ID) != 0;
  record.mount_id = record.has_mount_id ? info.stx_mnt_id : 0;
  return record;
}

int read_statx(int at, const char* name, int flags, struct statx& info) {
  if (::statx(at, name, flags | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT, kWanted, &info) != 0) {
    return errno;
  }
  return 0;
}

}  // namespace

EntryRecord read_root(const std::string& root) {
  struct statx info {};
  if (const int error = read_statx(AT_FDCWD, root.c_str(), AT_SYMLINK_NOFOLLOW, info)) {
    return EntryRecord{.error = error};
  }
  if (S_ISLNK(info.stx_mode)) {
    // A root that is a link to a folder is listed: take the folder's own metadata.
    struct statx target {};
    if (read_statx(AT_FDCWD, root.c_str(), 0, target) == 0 && S_ISDIR(target.stx_mode)) {
      info = target;
    }
  }
  return record_of(info);
}

EntryRecord read_entry(int folder, const char* name, const MountIdentity& folder_mount) {
  struct statx info {};
  if (const int error = read_statx(folder, name, AT_SYMLINK_NOFOLLOW, info)) {
    return EntryRecord{.error = error};
  }
  EntryRecord record = record_of(info);
  // A mount point is a way into another file system or another view of this one, like a
  // link: never entered. A file bound onto a name is one too: it names a file that is
  // elsewhere, maybe in this very tree, and is no copy of it.
  if ((record.type == EntryType::kDirectory || record.type == EntryType::kFile) &&
      is_mount_point(info, folder_mount)) {
    record.type = EntryType::kLink;
  }
  return record;
}

int open_below(int base, const std::string& relative, UniqueFd& folder) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  if (relative.find('/') != std::string::npos) {
    return open_folder_by_names(base, relative, folder);
  }
  // Refuses a mount that appeared since the folder was read, as well as a link.
  open_how how{.flags = kFlags, .mode = 0, .resolve = RESOLVE_NO_XDEV | RESOLVE_NO_SYMLINKS};
  long fd = ::syscall(SYS_openat2, base, relative.c_str(), &how, sizeof how);
  if (fd < 0 && errno == ENOSYS) fd = ::openat(base, relative.c_str(), kFlags);
  if (fd < 0) return errno;
  folder = UniqueFd(static_cast<int>(fd));
  return 0;
}

int read_names(int folder, std::span<char> buffer, const std::atomic<bool>& stop,
               std::string& names, std::size_t& count) {
  while (!stop.load(std::memory_order_relaxed)) {
    const ssize_t got = ::getdents64(folder, buffer.data(), buffer.size());
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (ssize_t at = 0; at < got;) {
      const auto* record = reinterpret_cast<const struct dirent64*>(buffer.data() + at);
      at += record->d_reclen;
      const std::string_view name(record->d_name);
      if (name == "." || name == "..") continue;
      names.append(name);
      names.push_back('\0');
      ++count;
    }
  }
  return 0;
}

}  // namespace pairloom::platform::walk
