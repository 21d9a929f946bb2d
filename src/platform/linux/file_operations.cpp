#include "platform/file_operations.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/linux/folder_by_names.hpp"
#include "platform/linux/unique_fd.hpp"
#include "platform/os_error.hpp"

namespace pairloom::platform {
namespace {

FileOutcome failure(int error_number) {
  return FileOutcome(error_number == EEXIST ? FileErrorKind::name_taken : FileErrorKind::other,
                     os_error_text(error_number));
}

// Writes all of `size` bytes, resuming after short writes and interruptions; 0 or errno.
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

int copy_content(int source, int target) {
  constexpr std::size_t kChunk = 1 << 20;
  const auto buffer = std::make_unique<char[]>(kChunk);
  for (;;) {
    const ssize_t got = ::read(source, buffer.get(), kChunk);
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (got == 0) return 0;
    if (const int error = write_all(target, buffer.get(), static_cast<std::size_t>(got))) {
      return error;
    }
  }
}

}  // namespace

FileOutcome remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return failure(errno);
  return {};
}

FileOutcome remove_own_file_below(const std::filesystem::path& folder,
                                  const std::filesystem::path& relative) {
  auto entry = reach_entry_below(folder, relative);
  if (!entry) return FileOutcome(FileErrorKind::other, std::move(entry).take_error());
  const int at = entry->folder.get();
  const char* name = entry->name.c_str();
  struct stat info {};
  if (::fstatat(at, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return failure(errno);
  if (!S_ISREG(info.st_mode)) return failure(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
  if (info.st_uid != ::geteuid()) return failure(EPERM);
  if (::unlinkat(at, name, 0) != 0) return failure(errno);
  return {};
}

FileOutcome rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) != 0) {
    return failure(errno);
  }
  return {};
}

FileOutcome copy_to_new_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  UniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source.valid()) return failure(errno);
  struct stat info {};
  if (::fstat(source.get(), &info) != 0) return failure(errno);
  if (!S_ISREG(info.st_mode)) return failure(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);

  // O_EXCL: the new file is ours alone, so removing it on failure can hurt nothing else.
  UniqueFd target(
      ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 07777));
  if (!target.valid()) return failure(errno);

  int error = copy_content(source.get(), target.get());
  if (error == 0) {
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(target.get(), times) != 0) error = errno;
  }
  if (error == 0 && ::fsync(target.get()) != 0) error = errno;
  if (const int closed = target.close_checked(); error == 0) error = closed;
  if (error != 0) {
    ::unlink(to.c_str());
    return failure(error);
  }
  return {};
}

}  // namespace pairloom::platform
