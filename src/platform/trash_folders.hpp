// Where the desktop's trash (freedesktop.org) keeps what it removed: the home trash,
// $XDG_DATA_HOME/Trash, and at the top of each file system a shared .Trash (a folder per
// user within) and the user's own .Trash-$uid. A duplicate scan leaves them out, so that a
// trashed file is never weighed against its live original.
//
//   TrashFolderTest trash(root);
//   if (entry.depth > 0 && entry.is_directory() && trash.is_trash(entry)) { /* skip it */ }
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/directory_walker.hpp"
#include "platform/file_identity.hpp"

namespace pairloom::platform {

// The home trash's name in $XDG_DATA_HOME.
inline constexpr char kHomeTrashName[] = "Trash";
// At the top of a file system: the trash shared by every user, and the user's own.
inline constexpr char kSharedTrashName[] = ".Trash";
std::string own_trash_name();  // ".Trash-" and the effective user id

// Tells the trash folders among the folders a walk over `root` meets below it. Read once,
// when made: the home trash by its identity, wherever the walk reaches it, and whether the
// root (through a link it is) is the top of its file system, where a trash of the file
// system lies directly below it. The walk enters no other mount, so no other file system's
// top is met below the root.
class TrashFolderTest {
 public:
  explicit TrashFolderTest(const std::string& root);

  // Whether `folder`, a folder the walk met below its root, is a trash folder.
  bool is_trash(const WalkEntry& folder) const;

 private:
  std::optional<FolderIdentity> home_trash_;
  bool root_is_top_ = false;
  std::string own_name_;
};

}  // namespace pairloom::platform
