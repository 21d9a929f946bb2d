// The folders of a removal, each reached once below the scan's root and held open while
// the files in it are acted on by name.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/file_below.hpp"

namespace pairloom::removal {

// Where a file lies below the scan's root: its folder's part of the path (empty for the
// root itself) and its name, both views into the path.
struct PathBelowRoot {
  std::string_view folder;
  std::string_view name;
};

// nullopt when the text cannot name a file below the root.
std::optional<PathBelowRoot> split_below_root(std::string_view root, std::string_view path);

// How many folders a removal holds open at once under the process's limit of open files.
std::size_t most_open_folders();

// Every folder that holds a selected file or a copy that stays, each reached once below
// the root and held open for the whole action, so that the files in it are reached by name.
class HeldFolders {
 public:
  // Short of descriptors, a folder waits for one while fewer than `most` are held: past
  // that, its own folders took them, and the folder fails with the system's message. A unit
  // alone may need more than `most`: it holds up to half the limit, leaving the files it
  // compares room, and a folder past that fails as if the system had refused it.
  HeldFolders(const platform::RootFolder& root, std::vector<std::string> folders, std::size_t most);

  // A folder that was not reached fails every file in it with its status.
  const platform::FolderBelow& at(std::string_view folder) const {
    return *opened_[index_.at(folder)];
  }

 private:
  std::vector<std::string> texts_;
  std::vector<std::optional<platform::FolderBelow>> opened_;
  std::unordered_map<std::string_view, std::size_t> index_;  // into texts_
};

}  // namespace pairloom::removal
