// DirectoryWalker: a recursive walk of a folder tree that never follows links.
//
// The root comes first (depth 0), then the tree depth first: a folder is followed directly
// by its contents, which come in the order the file system lists them. Below the root a
// symbolic link and a mount point of any kind, folder or file (bind mounts of the same file
// system too), are yielded as links and never entered, and no folder is entered twice; a root that
// is a link to a folder, or a mount point, is listed. Every entry carries what one metadata read of
// its own name gave, without following links; no file is opened. Folders are reached relative to
// their parent, so paths longer than the system accepts are walked too.
//
// Folders are read ahead on a few threads of the walker's own, a bounded number of entries
// ahead; the destructor stops them and waits for them. A folder that cannot be opened for
// want of a descriptor is waited for while the walk may still close one of its own; when
// none would ever come, or once the caller's stop test says so, it is reported as an error.
//
//   DirectoryWalker walker(root);
//   while (auto item = walker.next()) {
//     if (auto* entry = std::get_if<WalkEntry>(&*item)) { ... }
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace pairloom::platform {

enum class EntryType : std::uint8_t {
  kFile,       // a regular file
  kDirectory,  // a folder the walk may enter
  kLink,       // a symbolic link, or a mount point
  kOther,      // devices, pipes, sockets
};

struct WalkEntry {
  std::string path;  // the root joined with the names below it, as the system's bytes
  EntryType type = EntryType::kOther;
  std::uint64_t length = 0;           // bytes, as the metadata read gave
  std::int64_t modified_seconds = 0;  // last write, seconds since 1970-01-01
  std::uint32_t modified_nanoseconds = 0;
  std::size_t depth = 0;     // 0 for the root
  std::uint64_t device = 0;  // with `inode`, which file this entry named when it was listed
  std::uint64_t inode = 0;
  std::uint32_t links = 0;  // how many names the file has

  bool is_file() const { return type == EntryType::kFile; }
  bool is_directory() const { return type == EntryType::kDirectory; }
};

// A folder that cannot be listed, an entry that vanished or whose metadata cannot be read,
// or a root that does not exist.
struct WalkError {
  std::string path;
  std::string message;  // the system's error text
  std::size_t depth = 0;
  // No descriptor could be had for the folder while the walk held none it would let go:
  // the process may keep too few files open to walk on.
  bool out_of_descriptors = false;
};

using WalkItem = std::variant<WalkEntry, WalkError>;

class DirectoryWalker {
 public:
  static constexpr std::size_t kNoDepthLimit = std::numeric_limits<std::size_t>::max();

  // Folders at `max_depth` are yielded but not listed. `stop`, when given, is asked while a
  // folder waits for a descriptor: once it says true the folder is given up.
  explicit DirectoryWalker(std::string root, std::size_t max_depth = kNoDepthLimit,
                           std::function<bool()> stop = {});
  ~DirectoryWalker();
  DirectoryWalker(DirectoryWalker&&) noexcept;
  DirectoryWalker& operator=(DirectoryWalker&&) noexcept;
  DirectoryWalker(const DirectoryWalker&) = delete;
  DirectoryWalker& operator=(const DirectoryWalker&) = delete;

  // The next item, or nothing once the walk is over. A folder whose listing fails is
  // followed by one error item; the walk then goes on with the rest of the tree.
  std::optional<WalkItem> next();

  // Right after next() yielded a folder: leave its contents out, so nothing below it is
  // yielded and what was read ahead below it is let go. After any other item it does nothing.
  void skip_current_dir();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pairloom::platform
