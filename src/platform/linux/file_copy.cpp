#include "platform/linux/file_copy.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/linux/os_file_outcome.hpp"
#include "platform/linux/unique_fd.hpp"

namespace pairloom::platform {
namespace {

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

FileOutcome copy_into_new_file(int source, const struct stat& info, int folder, const char* name) {
  // O_EXCL: the new file is ours alone, so removing it on failure can hurt nothing else.
  UniqueFd target(::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           info.st_mode & 07777));
  if (!target.valid()) return os_file_outcome(errno);

  int error = copy_content(source, target.get());
  if (error == 0) {
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    if (::futimens(target.get(), times) != 0) error = errno;
  }
  if (error == 0 && ::fsync(target.get()) != 0) error = errno;
  if (const int closed = target.close_checked(); error == 0) error = closed;
  if (error != 0) {
    ::unlinkat(folder, name, 0);
    return os_file_outcome(error);
  }
  return {};
}

}  // namespace pairloom::platform
