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
#include <random>
#include <thread>
#include <utility>

#include "platform/free_name.hpp"
#include "platform/linux/file_copy.hpp"
#include "platform/linux/folder_by_names.hpp"
#include "platform/linux/os_file_outcome.hpp"
#include "platform/linux/unique_fd.hpp"
#include "platform/open_file_limit.hpp"
#include "platform/path_text.hpp"

namespace pairloom::platform {
namespace {

namespace fs = std::filesystem;

// A system call would end such a path at the NUL and act on another file.
bool holds_nul(const fs::path& path) {
  return path.native().find('\0') != std::string::npos;
}

FileOutcome absent_or_failure(int error_number) {
  if (error_number == ENOENT) return FileOutcome(FileErrorKind::absent, ENOENT);
  return os_file_outcome(error_number);
}

FileIdentity identity_of(const struct stat& info) {
  return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
          static_cast<std::uint64_t>(info.st_size),
          nanoseconds_since_epoch(info.st_mtim.tv_sec, info.st_mtim.tv_nsec)};
}

FileOutcome not_a_regular_file(const struct stat& info) {
  return FileOutcome(FileErrorKind::changed, S_ISDIR(info.st_mode) ? EISDIR : EINVAL);
}

FileOutcome replaced() {
  return FileOutcome(FileErrorKind::changed, "The file changed since it was found");
}

// Failing to reach an entry: a link or a file where a folder was is a change of the tree.
FileOutcome unreachable(int error_number) {
  if (error_number == ELOOP || error_number == ENOTDIR) {
    return FileOutcome(FileErrorKind::changed, error_number);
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

FolderBelow FolderBelow::unreached(FileOutcome status) {
  FolderBelow folder;
  folder.status_ = std::move(status);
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

namespace {

// A name of the removal's own: no one else makes or looks for it.
fs::path private_name() {
  thread_local std::mt19937_64 numbers{std::random_device{}()};
  char text[40];
  std::snprintf(text, sizeof text, ".pairloom-removal-%016llx",
                static_cast<unsigned long long>(numbers()));
  return text;
}

}  // namespace

FileOutcome FileBelow::remove() const {
  if (auto unchanged = check_unchanged(); !unchanged.ok()) return unchanged;
  if (removal_step_hook) removal_step_hook(RemovalStep::checked, folder(), name_);
  fs::path aside;
  for (int tries = 0;; ++tries) {
    aside = private_name();
    if (::renameat2(folder(), name_.c_str(), folder(), aside.c_str(), RENAME_NOREPLACE) == 0) break;
    const int error = errno;
    if (error == EINVAL || error == ENOSYS) {
      // A file system that cannot rename without replacing: the check above stands.
      if (::unlinkat(folder(), name_.c_str(), 0) != 0) return absent_or_failure(errno);
      return {};
    }
    if (error != EEXIST || tries == 8) return absent_or_failure(error);
  }
  if (removal_step_hook) removal_step_hook(RemovalStep::taken, folder(), aside);

  struct stat info {};
  // Gone from its private name too: nothing is left to remove or put back.
  if (::fstatat(folder(), aside.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return absent_or_failure(errno);
  }
  if (S_ISREG(info.st_mode) && identity_of(info) == identity_) {
    if (::unlinkat(folder(), aside.c_str(), 0) == 0) return {};
    const int error = errno;
    (void)::renameat2(folder(), aside.c_str(), folder(), name_.c_str(), RENAME_NOREPLACE);
    return os_file_outcome(error);
  }
  // Another file took the name after the check: it goes back, replacing nothing.
  fs::path kept;
  struct stat here {};
  FolderIdentity folder_identity;
  if (::fstat(folder(), &here) == 0) {
    folder_identity = {static_cast<std::uint64_t>(here.st_dev),
                       static_cast<std::uint64_t>(here.st_ino)};
  }
  const auto back = names_->with_first_free_name(
      folder_identity, name_, [&](const fs::path& candidate) -> FileOutcome {
        if (::renameat2(folder(), aside.c_str(), folder(), candidate.c_str(), RENAME_NOREPLACE) !=
            0) {
          return os_file_outcome(errno);
        }
        kept = candidate;
        return {};
      });
  if (kept == name_) return replaced();
  return FileOutcome(
      FileErrorKind::other,
      "The file changed since it was found; the file found in its place is kept as \"" +
          path_to_text(back.ok() ? kept : aside) + "\"");
}

namespace {

// The file opened for reading from its entry, when it is still the file that was found.
struct OpenedFile {
  UniqueFd fd;
  struct stat info {};
};

// `short_of_descriptors`, when given, is set when the file could not be opened for want of
// a descriptor.
Result<OpenedFile> open_found(int folder, const fs::path& name, const FileIdentity& identity,
                              bool* short_of_descriptors = nullptr) {
  OpenedFile opened;
  // O_NONBLOCK: a pipe put in the file's place must not stall the open.
  opened.fd = UniqueFd(
      ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!opened.fd.valid()) {
    const int error = errno;
    if (short_of_descriptors != nullptr) *short_of_descriptors = is_out_of_descriptors(error);
    return os_failure(error);
  }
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
  // The reference is opened while nothing else of this call is: one that waits for a
  // descriptor holds none.
  std::optional<OpenedFile> reference;
  const auto open_reference = [&]() -> Result<void> {
    for (unsigned tries = 0;; ++tries) {
      bool short_of_descriptors = false;
      auto opened = open_found(folder.folder_->descriptor(), name, identity, &short_of_descriptors);
      if (opened) {
        reference.emplace(std::move(*opened));
        return {};
      }
      if (!short_of_descriptors || tries == kMostDescriptorWaits) {
        return Failure{std::move(opened).take_error()};
      }
      std::this_thread::sleep_for(descriptor_wait(tries));
    }
  };
  if (auto opened = open_reference(); !opened) return Failure{opened.error()};

  std::vector<Comparison> results(files.size(), Comparison::not_compared);
  std::vector<std::size_t> to_read;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const FileBelow& file = *files[i];
    if (!file.status_.ok()) continue;
    if (file.identity_.size != identity.size) {
      results[i] = Comparison::differs;
      continue;
    }
    if (file.identity_.device == identity.device && file.identity_.inode == identity.inode) {
      if (file.check_unchanged().ok()) results[i] = Comparison::one_file;
      continue;
    }
    to_read.push_back(i);
  }

  // Exactly the size all were found with: a file that changes after this read no longer
  // passes check_unchanged, which every operation makes first. The buffer is the thread's
  // own and lives on: fresh pages for every file of a large selection cost more than the
  // reads themselves.
  constexpr std::size_t kChunk = 256 * 1024;
  thread_local const auto buffer = std::make_unique_for_overwrite<char[]>(2 * kChunk);
  char* const theirs = buffer.get();
  char* const mine = buffer.get() + kChunk;
  struct Open {
    std::size_t index;
    UniqueFd fd;
  };
  std::vector<Open> reading;
  // The files are read side by side, as many at once as there are descriptors for: short
  // of them, those open are read, let go, and the rest follow in another pass.
  unsigned waits = 0;
  for (std::size_t next = 0; next < to_read.size();) {
    if (!reference) {
      if (auto opened = open_reference(); !opened) return Failure{opened.error()};
    } else if (::lseek(reference->fd.get(), 0, SEEK_SET) != 0) {
      return os_failure(errno);
    }
    reading.clear();
    for (; next < to_read.size(); ++next) {
      const FileBelow& file = *files[to_read[next]];
      bool short_of_descriptors = false;
      auto opened = open_found(file.folder(), file.name_, file.identity_, &short_of_descriptors);
      if (short_of_descriptors) break;
      if (opened) reading.push_back({to_read[next], std::move(opened->fd)});
    }
    if (reading.empty() && next < to_read.size()) {
      // Not even one more: the reference gives its own back while this waits.
      if (waits == kMostDescriptorWaits) return os_failure(EMFILE);
      reference.reset();
      std::this_thread::sleep_for(descriptor_wait(waits++));
      continue;
    }
    waits = 0;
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
  }
  return results;
}

}  // namespace pairloom::platform
