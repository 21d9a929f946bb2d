#include "platform/read_only_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "platform/os_error.hpp"

namespace pairloom::platform {

Result<ReadOnlyFile> ReadOnlyFile::open(const std::string& path) {
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return os_failure(errno);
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
  handle_ = -1;
}

Result<void> ReadOnlyFile::seek(std::uint64_t offset) {
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return os_failure(EINVAL);
  }
  if (::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) {
    return os_failure(errno);
  }
  return {};
}

Result<std::size_t> ReadOnlyFile::read(std::span<std::byte> into) {
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(handle_), into.data(), into.size());
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return os_failure(errno);
  }
}

}  // namespace pairloom::platform
