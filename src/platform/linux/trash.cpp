// FileBelow::move_to_trash: the freedesktop.org trash, carried out from the file's open
// folder so that no path is followed again. The home trash $XDG_DATA_HOME/Trash takes files
// of its own file system; a file elsewhere goes to $topdir/.Trash/$uid (only where .Trash
// is a real sticky folder) or $topdir/.Trash-$uid at the top of its file system. The
// restore information is written first, under a name taken exclusively, and the file is
// then renamed under the same name without replacing anything. As the desktop's own trash,
// it refuses the file systems of the system's inner workings (tmpfs and the like): what
// lands in a trash there is shown by no trash view and lost at unmount.
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/stat.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>
#include <system_error>

#include "platform/file_below.hpp"
#include "platform/linux/file_copy.hpp"
#include "platform/linux/file_system_top.hpp"
#include "platform/linux/os_file_outcome.hpp"
#include "platform/linux/unique_fd.hpp"
#include "platform/linux/xdg_folders.hpp"
#include "platform/trash_folders.hpp"

namespace pairloom::platform {
namespace {

namespace fs = std::filesystem;

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY;

struct TrashFolders {
  UniqueFd files;
  FolderIdentity files_identity;
  UniqueFd info;
  // The real path of the file system's top folder, to which Path is relative; empty for
  // the home trash, whose Path is absolute.
  std::string top;
};

// Opens the folder `name` below `at`, made (0700) first when missing; never through a link.
int open_or_make(int at, const char* name, UniqueFd& folder) {
  if (::mkdirat(at, name, 0700) != 0 && errno != EEXIST) return errno;
  folder = UniqueFd(::openat(at, name, kFolderFlags | O_NOFOLLOW));
  return folder.valid() ? 0 : errno;
}

// files/ and info/ of an open trash folder; both must lie on the file's file system.
int open_halves(int trash, std::uint64_t device, TrashFolders& folders) {
  if (const int error = open_or_make(trash, "files", folders.files)) return error;
  if (const int error = open_or_make(trash, "info", folders.info)) return error;
  struct stat files {
  }, info{};
  if (::fstat(folders.files.get(), &files) != 0 || ::fstat(folders.info.get(), &info) != 0) {
    return errno;
  }
  if (files.st_dev != device || info.st_dev != device) return EXDEV;
  folders.files_identity = {static_cast<std::uint64_t>(files.st_dev),
                            static_cast<std::uint64_t>(files.st_ino)};
  return 0;
}

// The real path of an open folder, as the system keeps it.
int real_path(int folder, std::string& path) {
  std::array<char, 4096 + 1> buffer{};
  const std::string link = "/proc/self/fd/" + std::to_string(folder);
  const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
  if (length < 0) return errno;
  if (static_cast<std::size_t>(length) >= buffer.size()) return ENAMETOOLONG;
  path.assign(buffer.data(), static_cast<std::size_t>(length));
  return path.starts_with('/') ? 0 : ENOENT;
}

// The mount an open folder lies in: a bind mount shows the same file system as another mount,
// yet no rename crosses from one to the other.
int mount_of(int folder, std::uint64_t& mount) {
  struct statx info {};
  if (::statx(folder, "", AT_EMPTY_PATH, STATX_MNT_ID, &info) != 0) return errno;
  mount = (info.stx_mask & STATX_MNT_ID) != 0 ? info.stx_mnt_id : 0;
  return 0;
}

// EXDEV when the home trash does not share the mount of the file's `folder`.
int home_trash(int folder, std::uint64_t device, TrashFolders& folders) {
  const fs::path data = data_home();
  std::error_code made;
  fs::create_directories(data, made);
  if (made) return made.value();
  UniqueFd data_folder(::open(data.c_str(), kFolderFlags));
  if (!data_folder.valid()) return errno;
  struct stat info {};
  if (::fstat(data_folder.get(), &info) != 0) return errno;
  if (info.st_dev != device) return EXDEV;
  std::uint64_t data_mount = 0, file_mount = 0;
  if (const int error = mount_of(data_folder.get(), data_mount)) return error;
  if (const int error = mount_of(folder, file_mount)) return error;
  if (data_mount != file_mount) return EXDEV;
  UniqueFd trash;
  if (const int error = open_or_make(data_folder.get(), kHomeTrashName, trash)) return error;
  return open_halves(trash.get(), device, folders);
}

// File systems that live in memory or show the kernel's state: the desktop's trash serves
// none of them.
bool system_internal(int folder) {
  struct statfs info {};
  if (::fstatfs(folder, &info) != 0) return false;
  switch (static_cast<unsigned long>(info.f_type)) {
    case TMPFS_MAGIC:  // also devtmpfs
    case RAMFS_MAGIC:
    case PROC_SUPER_MAGIC:
    case SYSFS_MAGIC:
    case DEVPTS_SUPER_MAGIC:
    case CGROUP_SUPER_MAGIC:
    case CGROUP2_SUPER_MAGIC:
    case DEBUGFS_MAGIC:
    case TRACEFS_MAGIC:
    case SECURITYFS_MAGIC:
    case SELINUX_MAGIC:
    case HUGETLBFS_MAGIC:
    case PSTOREFS_MAGIC:
    case BPF_FS_MAGIC:
    case EFIVARFS_MAGIC:
    case AUTOFS_SUPER_MAGIC:
      return true;
    default:
      return false;
  }
}

bool owned_by_me(int folder) {
  struct stat info {};
  return ::fstat(folder, &info) == 0 && info.st_uid == ::geteuid();
}

int top_trash(int folder, std::uint64_t device, TrashFolders& folders) {
  UniqueFd top;
  if (const int error = top_folder(folder, top)) return error;
  if (const int error = real_path(top.get(), folders.top)) return error;
  const std::string uid = std::to_string(::geteuid());

  // A shared .Trash counts only as a real sticky folder, so that no other user can have
  // swapped the user's own folder inside it.
  UniqueFd shared(::openat(top.get(), kSharedTrashName, kFolderFlags | O_NOFOLLOW));
  struct stat info {};
  if (shared.valid() && ::fstat(shared.get(), &info) == 0 && (info.st_mode & S_ISVTX) != 0) {
    UniqueFd mine;
    if (open_or_make(shared.get(), uid.c_str(), mine) == 0 && owned_by_me(mine.get()) &&
        open_halves(mine.get(), device, folders) == 0) {
      return 0;
    }
  }
  UniqueFd own;
  if (const int error = open_or_make(top.get(), own_trash_name().c_str(), own)) return error;
  if (!owned_by_me(own.get())) return EPERM;
  return open_halves(own.get(), device, folders);
}

// Path's value: bytes outside the unreserved characters and '/' escaped as %XX.
std::string percent_encoded(const std::string& path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : path) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string local_time_now() {
  const time_t now = ::time(nullptr);
  struct tm local {};
  ::localtime_r(&now, &local);
  std::array<char, 32> text{};
  const std::size_t length = ::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &local);
  return std::string(text.data(), length);
}

}  // namespace

FileOutcome FileBelow::move_to_trash() const {
  if (auto unchanged = check_unchanged(); !unchanged.ok()) return unchanged;
  const auto no_trash = [](int error) {
    return FileOutcome(FileErrorKind::other, error, "No trash can take the file: ");
  };

  TrashFolders trash;
  int error = home_trash(folder(), identity_.device, trash);
  if (error == EXDEV) {
    if (system_internal(folder())) {
      return FileOutcome(FileErrorKind::other, std::string(kTrashNotServedText));
    }
    error = top_trash(folder(), identity_.device, trash);
  }
  std::string origin;
  if (error == 0) error = real_path(folder(), origin);
  if (error != 0) return no_trash(error);
  if (!trash.top.empty()) {
    if (origin == trash.top) {
      origin.clear();
    } else {
      const std::string top = trash.top == "/" ? "" : trash.top;
      if (!origin.starts_with(top + '/')) return no_trash(EXDEV);
      origin.erase(0, top.size() + 1);
    }
  }
  if (!origin.empty() && !origin.ends_with('/')) origin += '/';
  origin += name_.native();
  const std::string info_text =
      "[Trash Info]\nPath=" + percent_encoded(origin) + "\nDeletionDate=" + local_time_now() + "\n";

  auto trashed = names_->with_first_free_name(
      trash.files_identity, name_, [&](const fs::path& candidate) -> FileOutcome {
        fs::path info_name = candidate;
        info_name += ".trashinfo";
        UniqueFd info(::openat(trash.info.get(), info_name.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!info.valid()) return os_file_outcome(errno);
        int failed = write_all(info.get(), info_text.data(), info_text.size());
        if (const int closed = info.close_checked(); failed == 0) failed = closed;
        FileOutcome outcome = failed != 0 ? os_file_outcome(failed) : check_unchanged();
        if (outcome.ok() && ::renameat2(folder(), name_.c_str(), trash.files.get(),
                                        candidate.c_str(), RENAME_NOREPLACE) != 0) {
          outcome = after_failed_step(errno);
        }
        // Restore information without its file would offer to restore nothing.
        if (!outcome.ok()) ::unlinkat(trash.info.get(), info_name.c_str(), 0);
        return outcome;
      });
  // A mount between the file and the trash that the checks above did not see.
  if (trashed.kind() != FileErrorKind::absent && trashed.error() == os_error_text(EXDEV)) {
    return no_trash(EXDEV);
  }
  return trashed;
}

}  // namespace pairloom::platform
