#include "platform/linux/file_copy.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <random>
#include <vector>

#include "platform/linux/os_file_outcome.hpp"

namespace pairloom::platform {
namespace {

// Writes all of `size` bytes at `offset`, resuming after short writes; 0 or errno.
int write_all_at(int fd, const char* data, std::size_t size, off_t offset) {
  while (size > 0) {
    const ssize_t written = ::pwrite(fd, data, size, offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
    offset += written;
  }
  return 0;
}

// Copies [from, to) of `source` to the same place in `target`, or from `from` to the end
// of the file when `to` is negative. `end` is set to where the copied bytes end.
int copy_range(int source, int target, off_t from, off_t to, char* buffer, std::size_t room,
               off_t& end) {
  off_t at = from;
  while (to < 0 || at < to) {
    const std::size_t wanted =
        to < 0 ? room
               : static_cast<std::size_t>(std::min<off_t>(to - at, static_cast<off_t>(room)));
    const ssize_t got = ::pread(source, buffer, wanted, at);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) break;  // the file ended early
    if (const int error = write_all_at(target, buffer, static_cast<std::size_t>(got), at)) {
      return error;
    }
    at += got;
  }
  end = at;
  return 0;
}

// Copies the content and keeps the holes, as cp and mv do: a file of 200 MiB that holds
// 4 KiB of data takes 4 KiB on the target as well, so it fits a smaller file system. Where
// the source's file system cannot tell data from holes, everything is copied.
int copy_content(int source, int target) {
  constexpr std::size_t kChunk = 1 << 20;
  const auto buffer = std::make_unique<char[]>(kChunk);
  off_t at = 0;
  off_t end = 0;
  for (;;) {
    const off_t data = ::lseek(source, at, SEEK_DATA);
    if (data < 0) {
      if (errno == ENXIO) break;  // only a hole, if anything, up to the end
      if (errno == EINVAL || errno == EOPNOTSUPP) {
        return copy_range(source, target, at, -1, buffer.get(), kChunk, end);
      }
      return errno;
    }
    const off_t hole = ::lseek(source, data, SEEK_HOLE);
    if (hole < 0) return errno;
    if (const int error = copy_range(source, target, data, hole, buffer.get(), kChunk, end)) {
      return error;
    }
    if (end < hole) return 0;  // the file shrank while it was copied
    at = hole;
  }
  // A hole at the end is no data to write: the length says it.
  struct stat info {};
  if (::fstat(source, &info) != 0) return errno;
  if (info.st_size > end && ::ftruncate(target, info.st_size) != 0) return errno;
  return 0;
}

// Errors that say the target cannot keep an attribute, or not for this user: mv goes on
// without it, and so does the move.
bool attribute_not_kept(int error) {
  return error == ENOTSUP || error == EOPNOTSUPP || error == EPERM || error == EACCES;
}

// Reads a list or value of unknown length into `into`, growing it while the size changes.
template <class Read>
int read_sized(std::vector<char>& into, Read read) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const ssize_t wanted = read(nullptr, 0);
    if (wanted < 0) return errno;
    into.resize(static_cast<std::size_t>(wanted));
    const ssize_t got = read(into.data(), into.size());
    if (got >= 0) {
      into.resize(static_cast<std::size_t>(got));
      return 0;
    }
    if (errno != ERANGE) return errno;
  }
  return ERANGE;
}

int copy_attributes(int source, int target) {
  std::vector<char> names;
  if (const int error = read_sized(
          names, [&](char* list, std::size_t size) { return ::flistxattr(source, list, size); })) {
    return attribute_not_kept(error) ? 0 : error;
  }
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size();) {
    const char* name = names.data() + at;
    at += std::char_traits<char>::length(name) + 1;
    if (const int error = read_sized(value, [&](char* data, std::size_t size) {
          return ::fgetxattr(source, name, data, size);
        })) {
      if (error == ENODATA || attribute_not_kept(error)) continue;
      return error;
    }
    if (::fsetxattr(target, name, value.data(), value.size(), 0) != 0 &&
        !attribute_not_kept(errno)) {
      return errno;
    }
  }
  return 0;
}

int copy_metadata(int target, const struct stat& info) {
  // The owner where permitted, else at least the group where the user is in it; mv does
  // the same and says nothing when neither is allowed.
  if (::fchown(target, info.st_uid, info.st_gid) != 0) {
    if (errno != EPERM) return errno;
    (void)::fchown(target, static_cast<uid_t>(-1), info.st_gid);
  }
  // After the owner: a change of owner clears the set-user and set-group bits.
  if (::fchmod(target, info.st_mode & 07777) != 0) return errno;
  return 0;
}

// An unnamed file in the folder, or nothing where the file system has no O_TMPFILE.
UniqueFd unnamed_file(int folder) {
  return UniqueFd(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
}

// A file under a hidden name of its own, for file systems without unnamed files.
UniqueFd hidden_named_file(int folder, const std::filesystem::path& name, std::string& taken) {
  std::random_device seed;
  std::mt19937_64 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%016llx.part",
                  static_cast<unsigned long long>(random()));
    std::string candidate = "." + name.native() + suffix;
    if (candidate.size() > 255) candidate = std::string(".pairloom") + suffix;
    UniqueFd file(::openat(folder, candidate.c_str(),
                           O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.valid()) {
      taken = std::move(candidate);
      return file;
    }
    if (errno != EEXIST) return file;
  }
  errno = EEXIST;
  return UniqueFd();
}

}  // namespace

int write_all(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return 0;
}

Result<HiddenCopy> HiddenCopy::make(int source, const struct stat& info, int folder,
                                    const std::filesystem::path& name) {
  std::string temporary_name;
  UniqueFd file = unnamed_file(folder);
  if (!file.valid()) {
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return os_failure(errno);
    file = hidden_named_file(folder, name, temporary_name);
    if (!file.valid()) return os_failure(errno);
  }
  // From here on the destructor removes a named temporary file again.
  HiddenCopy copy(std::move(file), folder, std::move(temporary_name));
  const int target = copy.file_.get();
  int error = copy_content(source, target);
  if (error == 0) error = copy_metadata(target, info);
  if (error == 0) error = copy_attributes(source, target);
  if (error == 0) {
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(target, times) != 0) error = errno;
  }
  if (error == 0 && ::fsync(target) != 0) error = errno;
  if (error != 0) return os_failure(error);
  return copy;
}

HiddenCopy::~HiddenCopy() {
  if (!temporary_name_.empty()) ::unlinkat(folder_, temporary_name_.c_str(), 0);
}

HiddenCopy::HiddenCopy(HiddenCopy&& other) noexcept
    : file_(std::move(other.file_)),
      folder_(other.folder_),
      temporary_name_(std::exchange(other.temporary_name_, {})) {}

FileOutcome HiddenCopy::publish(const std::filesystem::path& name) {
  int linked = 0;
  if (!temporary_name_.empty()) {
    linked = ::renameat2(folder_, temporary_name_.c_str(), folder_, name.c_str(), RENAME_NOREPLACE);
    if (linked == 0) temporary_name_.clear();
  } else {
    // Naming the open file itself needs a privilege; through /proc any user may.
    linked = ::linkat(file_.get(), "", folder_, name.c_str(), AT_EMPTY_PATH);
    if (linked != 0 && (errno == ENOENT || errno == EPERM)) {
      const std::string self = "/proc/self/fd/" + std::to_string(file_.get());
      linked = ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW);
    }
  }
  if (linked != 0) return os_file_outcome(errno);
  if (::fsync(folder_) != 0) {
    const int error = errno;
    ::unlinkat(folder_, name.c_str(), 0);
    return os_file_outcome(error);
  }
  return {};
}

}  // namespace pairloom::platform
