/*
 * Opens folders as O_PATH handles and files read-only, retrying on EINTR. Files are read with read
 * and pread, and the page cache can be probed without waiting. A path of PATH_MAX bytes or more is
 * split at separators and resolved one folder at a time. FolderHandle and ReadOnlyFile each own
 * one descriptor, close it on destruction and leave -1 behind when moved from.
 */
#include "platform/read_only_file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <string_view>
#include <utility>

#include "platform/linux/unique_fd.hpp"
#include "platform/os_error.hpp"

namespace pairloom::platform {
namespace {

// O_NONBLOCK keeps the open from blocking on a FIFO; O_NOCTTY keeps a terminal from becoming the
// controlling one.
constexpr int kReadFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

int open_retrying(int at, const char* path, int flags) {
  int fd;
  do {
    fd = ::openat(at, path, flags);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

// The system refuses a path of PATH_MAX bytes or more in one call. Each folder part short
// enough is opened on its own and the rest resolved from it, so every name, link and ".."
// means what it would in the whole path.
int open_in_parts(std::string_view path) {
  UniqueFd folder;
  while (path.size() >= PATH_MAX) {
    // Searching from PATH_MAX - 2 keeps each head under the limit; no separator in range, or only
    // one at 0, leaves no usable head.
    const std::size_t cut = path.rfind('/', PATH_MAX - 2);
    if (cut == std::string_view::npos || cut == 0) {
      errno = ENAMETOOLONG;
      return -1;
    }
    const std::string head(path.substr(0, cut));
    // Without O_NOFOLLOW, links in a head are followed, just as they would be in the whole path.
    UniqueFd next(open_retrying(folder.valid() ? folder.get() : AT_FDCWD, head.c_str(),
                                O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!next.valid()) return -1;
    folder = std::move(next);
    path.remove_prefix(cut + 1);
  }
  return open_retrying(folder.valid() ? folder.get() : AT_FDCWD, std::string(path).c_str(),
                       kReadFlags);
}

// The failure of an open, with errno left as the open set it for a caller that tells a
// lack of descriptors from a fault of the file.
Failure open_failure() {
  // errno is saved before os_failure and restored after it, so the caller still sees the open's
  // error, e.g. EMFILE.
  const int error = errno;
  Failure failure = os_failure(error);
  errno = error;
  return failure;
}

}  // namespace

Result<FolderHandle> FolderHandle::open(const std::string& path) {
  const int fd = open_retrying(AT_FDCWD, path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return open_failure();
  return FolderHandle(fd);
}

Result<FolderHandle> FolderHandle::open_below(const FolderHandle& parent, const std::string& name) {
  // O_NOFOLLOW refuses a name that is a link, so only a real folder below parent is entered;
  // open_in does the same for a file.
  const int fd = open_retrying(static_cast<int>(parent.handle_), name.c_str(),
                               O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return open_failure();
  return FolderHandle(fd);
}

FolderHandle::~FolderHandle() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

Result<ReadOnlyFile> ReadOnlyFile::open_in(const FolderHandle& folder, const char* name) {
  const int fd = open_retrying(static_cast<int>(folder.handle_), name, kReadFlags | O_NOFOLLOW);
  if (fd < 0) return open_failure();
  return ReadOnlyFile(fd);
}

Result<ReadOnlyFile> ReadOnlyFile::open(const std::string& path) {
  int fd = open_retrying(AT_FDCWD, path.c_str(), kReadFlags);
  // Only ENAMETOOLONG on a path of at least PATH_MAX bytes is retried in parts; a single overlong
  // name still fails.
  if (fd < 0 && errno == ENAMETOOLONG && path.size() >= PATH_MAX) fd = open_in_parts(path);
  if (fd < 0) return open_failure();
  return ReadOnlyFile(fd);
}

ReadOnlyFile::~ReadOnlyFile() {
  close();
}

ReadOnlyFile::ReadOnlyFile(ReadOnlyFile&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)) {}

ReadOnlyFile& ReadOnlyFile::operator=(ReadOnlyFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

void ReadOnlyFile::close() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
  // Resetting to -1 keeps a later close, destructor or move-assignment from closing the descriptor
  // twice.
  handle_ = -1;
}

Result<std::size_t> ReadOnlyFile::read(std::span<std::byte> into) {
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(handle_), into.data(), into.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return os_failure(errno);
  }
}

Result<std::size_t> ReadOnlyFile::read_at(std::uint64_t offset, std::span<std::byte> into) {
  // Offsets above off_t's maximum would turn negative in the cast, so they are refused with
  // EINVAL.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return os_failure(EINVAL);
  }
  for (;;) {
    const ssize_t got =
        ::pread(static_cast<int>(handle_), into.data(), into.size(), static_cast<off_t>(offset));
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return os_failure(errno);
  }
}

bool ReadOnlyFile::cached_at(std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
  char byte;
  struct iovec into {
    &byte, 1
  };
  // RWF_NOWAIT makes the one-byte read fail instead of waiting for the disk, so true means the
  // byte is cached; at or past the end the read returns 0, which also gives true.
  return ::preadv2(static_cast<int>(handle_), &into, 1, static_cast<off_t>(offset), RWF_NOWAIT) >=
         0;
}

void ReadOnlyFile::will_read(std::uint64_t offset, std::uint64_t length) {
  constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
  if (offset > kLargest) return;
  (void)::posix_fadvise(static_cast<int>(handle_), static_cast<off_t>(offset),
                        static_cast<off_t>(std::min(length, kLargest - offset)),
                        POSIX_FADV_WILLNEED);
}

}  // namespace pairloom::platform
