// A plain sequential depth-first walk with the directory walker's rules, one line per item,
// and the same lines for what a DirectoryWalker yields: tests compare the two item by item.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/directory_walker.hpp"
#include "platform/os_error.hpp"

namespace pairloom::platform::testing {

// Asked for each yielded path: true leaves a folder's contents out, as a caller does that
// calls skip_current_dir() after it.
using SkipRule = std::function<bool(const std::string& path)>;

// Builds "depth type path length device:inode", for example depth 1, kFile, "/r/a", 5, device
// 2049, inode 12 gives "1 file /r/a 5 2049:12". kNames is indexed by the enum's integer value, so
// the names match only while EntryType's values run 0 to 3 in the order file, dir, link, other.
inline std::string walk_line(std::size_t depth, EntryType type, const std::string& path,
                             std::uint64_t length, std::uint64_t device, std::uint64_t inode) {
  static constexpr const char* kNames[] = {"file", "dir", "link", "other"};
  return std::to_string(depth) + " " + kNames[static_cast<int>(type)] + " " + path + " " +
         std::to_string(length) + " " + std::to_string(device) + ":" + std::to_string(inode);
}

// Puts "error" where an entry line has its type, so errors and entries at the same depth line up
// when the two walks are compared.
inline std::string error_line(std::size_t depth, const std::string& path,
                              const std::string& message) {
  return std::to_string(depth) + " error " + path + " " + message;
}

// Drains the DirectoryWalker into lines. Skip is asked only for entries, never for errors, and
// right after the entry's own line, mirroring ReferenceWalk.
inline std::vector<std::string> walker_lines(const std::string& root, std::size_t max_depth,
                                             const SkipRule& skip) {
  std::vector<std::string> lines;
  DirectoryWalker walker(root, max_depth);
  // next() yields an optional variant of WalkError or WalkEntry; an empty optional ends the loop.
  while (auto item = walker.next()) {
    if (const auto* error = std::get_if<WalkError>(&*item)) {
      lines.push_back(error_line(error->depth, error->path, error->message));
      continue;
    }
    const auto& entry = std::get<WalkEntry>(*item);
    lines.push_back(
        walk_line(entry.depth, entry.type, entry.path, entry.length, entry.device, entry.inode));
    // Skip is asked for every entry, files included.
    if (skip(entry.path)) walker.skip_current_dir();
  }
  return lines;
}

// Rebuilds the expected walk with lstat, fstatat and openat. Lines accumulate in lines_ and walk()
// moves them out, so reference_lines makes a fresh instance for each walk.
class ReferenceWalk {
 public:
  ReferenceWalk(std::size_t max_depth, SkipRule skip) : max_depth_(max_depth), skip_(skip) {}

  // A failed lstat of the root gives a single error line at depth 0 and no entry.
  std::vector<std::string> walk(const std::string& root) {
    struct stat info {};
    if (::lstat(root.c_str(), &info) != 0) {
      lines_.push_back(error_line(0, root, last_os_error_text()));
      return std::move(lines_);
    }
    struct stat target {};
    // A root link is followed only when it resolves to a folder. A broken link, or a link to
    // anything else, keeps the lstat result and is listed as a link.
    if (S_ISLNK(info.st_mode) && ::stat(root.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) {
      info = target;
    }
    // The root is never flagged as a mount, so a folder root is always "dir". Its line is added
    // before skip is asked, as in walker_lines.
    add(0, root, info, false);
    // max_depth 0 yields the root line alone.
    if (S_ISDIR(info.st_mode) && max_depth_ > 0 && !skip_(root)) {
      // Unlike the children below, the root is opened without O_NOFOLLOW, so a root link to a
      // folder is listed through its target.
      const int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) {
        lines_.push_back(error_line(0, root, last_os_error_text()));
      } else {
        // The root's device, or its target's device, is the one children are compared with to find
        // mounts.
        list(fd, root, 0, info.st_dev);
      }
    }
    return std::move(lines_);
  }

 private:
  // A mounted folder is reported as kLink; anything that is neither regular, link nor folder is
  // kOther.
  void add(std::size_t depth, const std::string& path, const struct stat& info, bool mount) {
    EntryType type = EntryType::kOther;
    if (S_ISREG(info.st_mode)) type = EntryType::kFile;
    if (S_ISLNK(info.st_mode)) type = EntryType::kLink;
    if (S_ISDIR(info.st_mode)) type = mount ? EntryType::kLink : EntryType::kDirectory;
    lines_.push_back(walk_line(depth, type, path, static_cast<std::uint64_t>(info.st_size),
                               info.st_dev, info.st_ino));
  }

  // Lists the open folder `fd` at `path` and closes it.
  void list(int fd, const std::string& path, std::size_t depth, dev_t device) {
    // All names are read and the stream closed before any descent, so only one directory stream is
    // open at a time.
    std::vector<std::string> names;
    // The stream gets a duplicate, so closedir leaves fd open for the fstatat and openat calls
    // below; fd itself is closed at the end.
    DIR* dir = ::fdopendir(::dup(fd));
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
      // Avoids a doubled slash: "/" plus "etc" gives "/etc", and "/r" plus "a" gives "/r/a".
      const std::string child = path + (path.ends_with('/') ? "" : "/") + name;
      struct stat info {};
      // A failed fstatat gives an error line at the child's depth and no entry.
      if (::fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        lines_.push_back(error_line(depth + 1, child, last_os_error_text()));
        continue;
      }
      struct statx extra {};
      // A folder counts as a mount when its device differs from its parent's, or, on the same
      // device, when statx marks it a mount root. A failed statx counts as no mount.
      const bool mount =
          S_ISDIR(info.st_mode) &&
          (info.st_dev != device ||
           (::statx(fd, name.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE, &extra) == 0 &&
            (extra.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0));
      add(depth + 1, child, info, mount);
      // With max_depth 2: the root lists depth 1, a depth-1 folder lists depth 2, and a depth-2
      // folder stops since 2 >= 2.
      if (!S_ISDIR(info.st_mode) || mount || depth + 1 >= max_depth_ || skip_(child)) continue;
      const int folder =
          ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      if (folder < 0) {
        lines_.push_back(error_line(depth + 1, child, last_os_error_text()));
        continue;
      }
      // The recursive call closes folder and compares its children with this folder's own device.
      list(folder, child, depth + 1, info.st_dev);
    }
    ::close(fd);
  }

  // Deepest depth whose entries are listed; folders at this depth are not opened.
  std::size_t max_depth_;
  SkipRule skip_;
  std::vector<std::string> lines_;
};

// A fresh ReferenceWalk per call, so no lines carry over between walks.
inline std::vector<std::string> reference_lines(const std::string& root, std::size_t max_depth,
                                                const SkipRule& skip) {
  return ReferenceWalk(max_depth, skip).walk(root);
}

}  // namespace pairloom::platform::testing
