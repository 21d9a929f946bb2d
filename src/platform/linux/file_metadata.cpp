/*
 * Reads a path's kind, size, owner and timestamps with one statx call, either through a final link
 * or on the link itself. It also tells whether a path exists and reads the wall clock.
 * read_metadata fills a FileMetadata, path_presence separates absent from unknown, and
 * current_time returns the realtime clock as a FileTime.
 */
#include "platform/file_metadata.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/os_error.hpp"

namespace pairloom::platform {
namespace {

FileTime from_statx(const struct statx_timestamp& stamp) {
  return FileTime{stamp.tv_sec, stamp.tv_nsec};
}

FileKind kind_of(unsigned mode) {
  if (S_ISREG(mode)) return FileKind::regular;
  if (S_ISDIR(mode)) return FileKind::directory;
  if (S_ISLNK(mode)) return FileKind::symlink;
  return FileKind::other;
}

}  // namespace

Result<FileMetadata> read_metadata(const std::filesystem::path& path, LinkMode links) {
  struct statx info {};
  // Without follow, AT_SYMLINK_NOFOLLOW makes a link describe itself, so kind_of can return
  // symlink.
  const int flags = links == LinkMode::follow ? 0 : AT_SYMLINK_NOFOLLOW;
  constexpr unsigned kWanted =
      STATX_TYPE | STATX_SIZE | STATX_UID | STATX_MTIME | STATX_CTIME | STATX_BTIME;
  if (::statx(AT_FDCWD, path.c_str(), flags, kWanted, &info) != 0) return os_failure(errno);

  FileMetadata metadata;
  metadata.kind = kind_of(info.stx_mode);
  metadata.size = info.stx_size;
  // Birth time counts only when the file system set STATX_BTIME in stx_mask; otherwise created
  // keeps its FileMetadata default.
  if ((info.stx_mask & STATX_BTIME) != 0) metadata.created = from_statx(info.stx_btime);
  metadata.modified = from_statx(info.stx_mtime);
  metadata.status_changed = from_statx(info.stx_ctime);
  // The owner is compared with the effective uid, the one the kernel checks permissions against.
  metadata.owned_by_current_user = info.stx_uid == ::geteuid();
  return metadata;
}

PathPresence path_presence(const std::filesystem::path& path) {
  struct stat info {};
  // stat follows links, so a link whose target is gone reads as absent; any other error, such as
  // EACCES, gives unknown.
  if (::stat(path.c_str(), &info) == 0) return PathPresence::present;
  // ENOTDIR: a component of the path is a file now, so nothing lives below it.
  return errno == ENOENT || errno == ENOTDIR ? PathPresence::absent : PathPresence::unknown;
}

FileTime current_time() {
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  // tv_nsec stays below one billion, so the cast to uint32 loses nothing.
  return FileTime{now.tv_sec, static_cast<std::uint32_t>(now.tv_nsec)};
}

}  // namespace pairloom::platform
