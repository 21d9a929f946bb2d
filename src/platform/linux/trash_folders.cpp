/*
 * Tells which folders a walk should treat as trash: the home trash, matched by device and inode,
 * and, only when the walk's root is the top of its file system, the shared or per-user trash
 * folder directly below it.
 */
#include "platform/trash_folders.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/file_system_top.hpp"
#include "platform/linux/unique_fd.hpp"
#include "platform/linux/xdg_folders.hpp"

namespace pairloom::platform {

std::string own_trash_name() {
  return std::string(kSharedTrashName) + "-" + std::to_string(::geteuid());
}

TrashFolderTest::TrashFolderTest(const std::string& root) : own_name_(own_trash_name()) {
  struct stat home {};
  if (::stat((data_home() / kHomeTrashName).c_str(), &home) == 0 && S_ISDIR(home.st_mode)) {
    home_trash_ = FolderIdentity{home.st_dev, home.st_ino};
  }
  // Through a root that is a link, as the walk lists its folder.
  const UniqueFd folder(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  // When the top check fails, the root counts as no top, so only the home trash is recognised.
  if (folder.valid() && is_file_system_top(folder.get(), root_is_top_) != 0) root_is_top_ = false;
}

bool TrashFolderTest::is_trash(const WalkEntry& folder) const {
  if (home_trash_ == FolderIdentity{folder.device, folder.inode}) return true;
  if (!root_is_top_ || folder.depth != 1) return false;
  // When the path has no '/', rfind gives npos and adding one wraps to 0, so the whole path is
  // taken as the name.
  const std::string_view name = std::string_view(folder.path).substr(folder.path.rfind('/') + 1);
  return name == kSharedTrashName || name == own_name_;
}

}  // namespace pairloom::platform
