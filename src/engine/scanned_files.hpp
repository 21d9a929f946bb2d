// ScannedFiles: every file a scan kept, by number, with its paths prefix-compressed: a
// table of folders, each a name below its parent, and each file a name in its folder. A
// scan of a million files keeps its paths in a fraction of the room a text per path would
// take; the text of a path is made only when a page, an action or an event needs it.
//
// Filled by one thread (the scan's walk), then shared read-only by the workers that read
// the files and by the result store.
//
//   ScannedFiles files;
//   const auto root = files.add_folder(ScannedFiles::kNoFolder, "/data");
//   const auto id = files.add_file(root, "a.txt", identity);
//   files.path(id) == "/data/a.txt"
#pragma once

#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_identity.hpp"

namespace pairloom::engine {

class ScannedFiles {
 public:
  using Id = std::uint32_t;
  static constexpr Id kNoFolder = std::numeric_limits<Id>::max();

  ScannedFiles() = default;
  ScannedFiles(const ScannedFiles&) = delete;
  ScannedFiles& operator=(const ScannedFiles&) = delete;
  ScannedFiles(ScannedFiles&&) = default;
  ScannedFiles& operator=(ScannedFiles&&) = default;

  // A folder named `name` in `parent`; with kNoFolder, `name` is the whole text of a folder
  // (the scan's root as given). A walk records which folder it listed.
  Id add_folder(Id parent, std::string_view name,
                const std::optional<platform::FolderIdentity>& identity = std::nullopt);
  // Numbers count up from 0 in the order of adding, which is the walk's order. A walk
  // always records the file's identity; files known otherwise may come without one.
  Id add_file(Id folder, std::string_view name, std::uint64_t size,
              const std::optional<platform::FileIdentity>& identity);
  // A file by its whole path, split at its last separator. For stores built without a walk.
  Id add_path(std::string_view path, std::uint64_t size,
              const std::optional<platform::FileIdentity>& identity);

  std::size_t file_count() const { return files_.size(); }

  // Joined as the walk joins them: no second separator after a folder ending in one.
  std::string path(Id file) const;
  std::string folder_path(Id folder) const;
  // The folder's text as the start of its files' paths: a separator follows it unless it
  // already ends in one.
  std::string folder_prefix(Id folder) const;

  Id folder_of(Id file) const { return files_[file].folder; }
  std::size_t folder_count() const { return folders_.size(); }
  // Followed by a NUL in memory: name(file).data() is the name as a C string.
  std::string_view name(Id file) const;
  // The folder's parent (kNoFolder for a folder given whole) and its name.
  Id parent_of(Id folder) const { return folders_[folder].parent; }
  std::string_view folder_name(Id folder) const;

  std::uint64_t size(Id file) const { return files_[file].size; }
  // Whether the file's path holds U+FFFD, the mark of a name that was not valid UTF-8.
  bool path_has_replacement(Id file) const;
  // Which file the walk listed; none where no identity was recorded.
  std::optional<platform::FileIdentity> identity(Id file) const;
  // Which folder the walk listed; none where no identity was recorded.
  std::optional<platform::FolderIdentity> folder_identity(Id folder) const;

 private:
  struct Text {
    std::uint64_t offset = 0;  // the block above 32 bits, the place in it below
    std::uint32_t length = 0;
  };
  struct Folder {
    Text name;
    std::uint64_t inode = 0;
    Id parent = kNoFolder;
    std::uint16_t device = 0;  // in `devices_`; kNoIdentity: none recorded
    bool replaced = false;     // its path holds U+FFFD
  };
  // Laid out without padding: a scan may list millions of files.
  struct File {
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modified_nanoseconds = 0;
    std::uint64_t name_offset = 0;
    Id folder = kNoFolder;
    std::uint16_t name_length = 0;  // a name's text is at most 3 x 255 bytes
    std::uint16_t device = 0;       // in `devices_`; kNoIdentity: none recorded
    Text name() const { return {name_offset, name_length}; }
  };
  static_assert(sizeof(File) == 40);

  Text store_text(std::string_view text);
  // The number of `device` in `devices_`; kNoIdentity when there are too many to tell apart.
  std::uint16_t device_number(std::uint64_t device);
  std::string_view text(const Text& text) const;

  // Blocks that never move, so that growing never copies what is stored.
  std::vector<std::unique_ptr<char[]>> text_blocks_;
  std::size_t text_used_ = 0;  // of the last block
  std::size_t text_room_ = 0;  // the last block's size
  std::deque<Folder> folders_;
  std::deque<File> files_;
  std::vector<std::uint64_t> devices_;  // a walk never leaves its file system: one
  static constexpr std::uint16_t kNoIdentity = std::numeric_limits<std::uint16_t>::max();
  std::unordered_map<std::string, Id> whole_folders_;  // add_path's folders by text
};

}  // namespace pairloom::engine
