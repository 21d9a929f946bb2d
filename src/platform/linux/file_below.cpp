#include "platform/file_below.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

#include "platform/free_name.hpp"
#include "platform/linux/file_copy.hpp"
#include "platform/linux/folder_by_names.hpp"
#include "platform/linux/os_file_outcome.hpp"
#include "platform/linux/unique_fd.hpp"

namespace pairloom::platform {
namespace {

namespace fs = std::filesystem;

// A system call would end such a path at the NUL and act on another file.
bool holds_nul(const fs::path& path) {
  return path.native().find('\0') != std::string::npos;
}

FileOutcome absent_or_failure(int error_number) {
  if (error_number == ENOENT) return FileOutcome(FileErrorKind::absent, os_error_text(ENOENT));
  return os_file_outcome(error_number);
}

FileIdentity identity_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size)};
}

FileOutcome not_a_regular_file(const struct stat& info) {
  return os_file_outcome(S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
}

FileOutcome replaced() {
  return FileOutcome(FileErrorKind::other, "The file was replaced since it was found");
}

// Reads until `size` bytes are in or the file ends; the count read, or -1 with errno.
ssize_t read_full(int fd, char* into, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, into + done, size - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return static_cast<ssize_t>(done);
}

}  // namespace

FileBelow FileBelow::reach(const fs::path& root, const fs::path& relative) {
  FileBelow file;
  if (holds_nul(root) || holds_nul(relative)) {
    file.status_ = os_file_outcome(EINVAL);
    return file;
  }
  EntryInFolder entry;
  if (const int error = reach_entry_below(root, relative, entry)) {
    file.status_ = absent_or_failure(error);
    return file;
  }
  struct stat info {};
  if (::fstatat(entry.folder.get(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    file.status_ = absent_or_failure(errno);
    return file;
  }
  if (!S_ISREG(info.st_mode)) {
    file.status_ = not_a_regular_file(info);
    return file;
  }
  file.identity_ = identity_of(info);
  file.owned_ = info.st_uid == ::geteuid();
  file.name_ = std::move(entry.name);
  file.folder_ = entry.folder.release();
  return file;
}

FileBelow::~FileBelow() {
  if (folder_ >= 0) ::close(folder());
}

FileBelow::FileBelow(FileBelow&& other) noexcept
    : folder_(std::exchange(other.folder_, -1)),
      name_(std::move(other.name_)),
      identity_(other.identity_),
      owned_(other.owned_),
      status_(std::move(other.status_)) {}

FileBelow& FileBelow::operator=(FileBelow&& other) noexcept {
  if (this != &other) {
    if (folder_ >= 0) ::close(folder());
    folder_ = std::exchange(other.folder_, -1);
    name_ = std::move(other.name_);
    identity_ = other.identity_;
    owned_ = other.owned_;
    status_ = std::move(other.status_);
  }
  return *this;
}

FileOutcome FileBelow::check_unchanged() const {
  if (!status_.ok()) return status_;
  struct stat info {};
  if (::fstatat(folder(), name_.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return absent_or_failure(errno);
  }
  if (!S_ISREG(info.st_mode)) return not_a_regular_file(info);
  if (identity_of(info) != identity_) return replaced();
  return {};
}

FileOutcome FileBelow::remove() const {
  if (auto unchanged = check_unchanged(); !unchanged.ok()) return unchanged;
  if (::unlinkat(folder(), name_.c_str(), 0) != 0) return absent_or_failure(errno);
  return {};
}

namespace {

// The file opened for reading from its entry, when it is still the file that was found.
struct OpenedFile {
  UniqueFd fd;
  struct stat info {};
};

Result<OpenedFile> open_found(int folder, const fs::path& name, const FileIdentity& identity) {
  OpenedFile opened;
  // O_NONBLOCK: a pipe put in the file's place must not stall the open.
  opened.fd = UniqueFd(
      ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!opened.fd.valid()) return os_failure(errno);
  if (::fstat(opened.fd.get(), &opened.info) != 0) return os_failure(errno);
  if (!S_ISREG(opened.info.st_mode) || identity_of(opened.info) != identity) {
    return Failure{replaced().error()};
  }
  return opened;
}

}  // namespace

FileOutcome FileBelow::move_into(const fs::path& destination) const {
  if (!status_.ok()) return status_;
  if (holds_nul(destination)) return os_file_outcome(EINVAL);
  const UniqueFd target(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
  if (!target.valid()) return os_file_outcome(errno);
  struct stat here {
  }, there{};
  if (::fstat(folder(), &here) != 0 || ::fstat(target.get(), &there) != 0) {
    return os_file_outcome(errno);
  }
  if (here.st_dev == there.st_dev && here.st_ino == there.st_ino) {
    return FileOutcome(FileErrorKind::other, "The file is already in that folder");
  }
  if (auto unchanged = check_unchanged(); !unchanged.ok()) return unchanged;

  // Renaming keeps the file's own entry; only between file systems does a copy take over.
  std::optional<OpenedFile> source;
  fs::path copy;
  auto moved = with_first_free_name(name_, [&](const fs::path& candidate) -> FileOutcome {
    if (!source) {
      if (::renameat2(folder(), name_.c_str(), target.get(), candidate.c_str(), RENAME_NOREPLACE) ==
          0) {
        return {};
      }
      if (errno != EXDEV) return os_file_outcome(errno);
      auto opened = open_found(folder(), name_, identity_);
      if (!opened) return FileOutcome(FileErrorKind::other, std::move(opened).take_error());
      source = std::move(*opened);
    }
    auto copied =
        copy_into_new_file(source->fd.get(), source->info, target.get(), candidate.c_str());
    if (copied.ok()) copy = candidate;
    return copied;
  });
  if (!moved.ok() || !source) return moved;

  auto removed = remove();
  // Gone meanwhile: the copy is now its only content, so it stays.
  if (removed.kind() == FileErrorKind::absent) return {};
  if (!removed.ok()) ::unlinkat(target.get(), copy.c_str(), 0);
  return removed;
}

Result<bool> FileBelow::same_content_as(const FileBelow& other) const {
  if (!status_.ok()) return Failure{status_.error()};
  if (!other.status_.ok()) return Failure{other.status_.error()};
  auto mine = open_found(folder(), name_, identity_);
  if (!mine) return Failure{std::move(mine).take_error()};
  auto theirs = open_found(other.folder(), other.name_, other.identity_);
  if (!theirs) return Failure{std::move(theirs).take_error()};
  if (identity_.size != other.identity_.size) return false;

  constexpr std::size_t kChunk = 1 << 20;
  const auto a = std::make_unique<char[]>(kChunk);
  const auto b = std::make_unique<char[]>(kChunk);
  for (;;) {
    const ssize_t got_a = read_full(mine->fd.get(), a.get(), kChunk);
    if (got_a < 0) return os_failure(errno);
    const ssize_t got_b = read_full(theirs->fd.get(), b.get(), kChunk);
    if (got_b < 0) return os_failure(errno);
    if (got_a != got_b) return false;
    if (got_a == 0) return true;
    if (std::memcmp(a.get(), b.get(), static_cast<std::size_t>(got_a)) != 0) return false;
  }
}

}  // namespace pairloom::platform
