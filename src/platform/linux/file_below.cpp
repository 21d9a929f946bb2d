#include "platform/file_below.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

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
          static_cast<std::uint64_t>(info.st_size),
          nanoseconds_since_epoch(info.st_mtim.tv_sec, info.st_mtim.tv_nsec)};
}

FileOutcome not_a_regular_file(const struct stat& info) {
  return FileOutcome(FileErrorKind::changed, os_error_text(S_ISDIR(info.st_mode) ? EISDIR : EINVAL));
}

FileOutcome replaced() {
  return FileOutcome(FileErrorKind::changed, "The file changed since it was found");
}

// Failing to reach an entry: a link or a file where a folder was is a change of the tree.
FileOutcome unreachable(int error_number) {
  if (error_number == ELOOP || error_number == ENOTDIR) {
    return FileOutcome(FileErrorKind::changed, os_error_text(error_number));
  }
  return absent_or_failure(error_number);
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

OpenFolder::~OpenFolder() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

RootFolder RootFolder::open(const fs::path& root) {
  RootFolder folder;
  folder.names_ = std::make_shared<FreeNames>();
  if (holds_nul(root)) {
    folder.status_ = os_file_outcome(EINVAL);
    return folder;
  }
  UniqueFd opened(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
  if (!opened.valid()) {
    folder.status_ = absent_or_failure(errno);
  } else {
    folder.folder_ = std::make_shared<const OpenFolder>(opened.release());
  }
  return folder;
}

FolderBelow FolderBelow::reach(const RootFolder& root, const fs::path& relative) {
  FolderBelow folder;
  folder.names_ = root.names_;
  if (!root.status_.ok()) {
    folder.status_ = root.status_;
    return folder;
  }
  if (relative.empty()) {
    folder.folder_ = root.folder_;
    return folder;
  }
  if (holds_nul(relative)) {
    folder.status_ = os_file_outcome(EINVAL);
    return folder;
  }
  UniqueFd opened;
  if (const int error = open_folder_by_names(root.folder_->descriptor(), relative, opened)) {
    folder.status_ = unreachable(error);
    return folder;
  }
  folder.folder_ = std::make_shared<const OpenFolder>(opened.release());
  return folder;
}

Result<FolderIdentity> FolderBelow::identity() const {
  if (!status_.ok()) return Failure{status_.error()};
  struct stat info {};
  if (::fstat(folder_->descriptor(), &info) != 0) return os_failure(errno);
  return FolderIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

bool FolderBelow::holds_inode(std::uint64_t inode) const {
  if (!status_.ok()) return false;
  // A listing of its own: the open folder is shared, and with it its reading position.
  UniqueFd listed(::openat(folder_->descriptor(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listed.valid()) return false;
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(listed.get()), ::closedir);
  if (!listing) return false;
  listed.release();
  while (const struct dirent* entry = ::readdir(listing.get())) {
    if (entry->d_ino != inode) continue;
    // The listing's number may be another file system's below a mount: ask the entry.
    struct stat info {};
    if (::fstatat(folder_->descriptor(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        info.st_ino == inode) {
      return true;
    }
  }
  return false;
}

FileBelow FileBelow::reach(const fs::path& root, const fs::path& relative) {
  return reach(RootFolder::open(root), relative);
}

FileBelow FileBelow::reach(const RootFolder& root, const fs::path& relative) {
  const fs::path name = relative.filename();
  if (name.empty() || name == "." || name == ".." || relative.is_absolute()) {
    FileBelow file;
    file.status_ = os_file_outcome(EINVAL);
    return file;
  }
  return reach(FolderBelow::reach(root, relative.parent_path()), name);
}

FileBelow FileBelow::reach(const FolderBelow& folder, const fs::path& name) {
  FileBelow file;
  if (!folder.status_.ok()) {
    file.status_ = folder.status_;
    return file;
  }
  const std::string& text = name.native();
  if (text.empty() || text == "." || text == ".." || text.find('/') != std::string::npos ||
      holds_nul(name)) {
    file.status_ = os_file_outcome(EINVAL);
    return file;
  }
  struct stat info {};
  if (::fstatat(folder.folder_->descriptor(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    file.status_ = absent_or_failure(errno);
    return file;
  }
  if (!S_ISREG(info.st_mode)) {
    file.status_ = not_a_regular_file(info);
    return file;
  }
  file.identity_ = identity_of(info);
  // The program never changes its user: asked once, not once for each of many files.
  static const uid_t me = ::geteuid();
  file.owned_ = info.st_uid == me;
  file.name_ = name;
  file.folder_ = folder.folder_;
  file.names_ = folder.names_;
  return file;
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

FileOutcome FileBelow::after_failed_step(int error_number) const {
  // The step's own ENOENT may stand for a folder removed on the other side.
  if (error_number == ENOENT) {
    if (auto now = check_unchanged(); now.kind() == FileErrorKind::absent) return now;
  }
  return os_file_outcome(error_number);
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
  std::optional<HiddenCopy> copy;
  fs::path placed;
  const FolderIdentity into{static_cast<std::uint64_t>(there.st_dev),
                            static_cast<std::uint64_t>(there.st_ino)};
  auto moved =
      names_->with_first_free_name(into, name_, [&](const fs::path& candidate) -> FileOutcome {
        if (!copy) {
          if (::renameat2(folder(), name_.c_str(), target.get(), candidate.c_str(),
                          RENAME_NOREPLACE) == 0) {
            return {};
          }
          if (errno != EXDEV) return after_failed_step(errno);
          auto opened = open_found(folder(), name_, identity_);
          if (!opened) {
            auto now = check_unchanged();
            return now.ok() ? FileOutcome(FileErrorKind::other, std::move(opened).take_error())
                            : now;
          }
          auto made = HiddenCopy::make(opened->fd.get(), opened->info, target.get(), name_);
          if (!made) return FileOutcome(FileErrorKind::other, std::move(made).take_error());
          copy.emplace(std::move(*made));
        }
        auto published = copy->publish(candidate);
        if (published.ok()) placed = candidate;
        return published;
      });
  if (!moved.ok() || !copy) return moved;

  auto removed = remove();
  // Gone meanwhile: the copy is now its only content, so it stays.
  if (removed.kind() == FileErrorKind::absent) return {};
  if (!removed.ok()) ::unlinkat(target.get(), placed.c_str(), 0);
  return removed;
}

Result<std::vector<FileBelow::Comparison>> FileBelow::compare_with(
    const FolderBelow& folder, const fs::path& name, const FileIdentity& identity,
    std::span<const FileBelow* const> files) {
  if (!folder.status_.ok()) return Failure{folder.status_.error()};
  if (holds_nul(name)) return os_failure(EINVAL);
  auto reference = open_found(folder.folder_->descriptor(), name, identity);
  if (!reference) return Failure{std::move(reference).take_error()};

  std::vector<Comparison> results(files.size(), Comparison::not_compared);
  struct Open {
    std::size_t index;
    UniqueFd fd;
  };
  std::vector<Open> reading;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const FileBelow& file = *files[i];
    if (!file.status_.ok()) continue;
    if (file.identity_.size != identity.size) {
      results[i] = Comparison::differs;
      continue;
    }
    auto opened = open_found(file.folder(), file.name_, file.identity_);
    if (!opened) continue;
    if (file.identity_.device == identity.device && file.identity_.inode == identity.inode) {
      results[i] = Comparison::one_file;
      continue;
    }
    reading.push_back({i, std::move(opened->fd)});
  }

  // Exactly the size all were found with: a file that changes after this read no longer
  // passes check_unchanged, which every operation makes first. The buffer is the thread's
  // own and lives on: fresh pages for every file of a large selection cost more than the
  // reads themselves.
  constexpr std::size_t kChunk = 256 * 1024;
  thread_local const auto buffer = std::make_unique_for_overwrite<char[]>(2 * kChunk);
  char* const theirs = buffer.get();
  char* const mine = buffer.get() + kChunk;
  for (std::uint64_t left = identity.size; left > 0 && !reading.empty();) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, kChunk));
    const ssize_t got = read_full(reference->fd.get(), theirs, want);
    if (got < 0) return os_failure(errno);
    // Shorter than found: cut since it was found.
    if (static_cast<std::size_t>(got) != want) return Failure{replaced().error()};
    std::erase_if(reading, [&](const Open& file) {
      const ssize_t read = read_full(file.fd.get(), mine, want);
      if (read < 0 || static_cast<std::size_t>(read) != want) return true;
      if (std::memcmp(theirs, mine, want) == 0) return false;
      results[file.index] = Comparison::differs;
      return true;
    });
    left -= want;
  }
  for (const Open& file : reading) results[file.index] = Comparison::same;
  return results;
}

}  // namespace pairloom::platform
