/*
 * Removes a file reached below a folder only when the current user owns it: a failed reach is
 * returned as is, and a file owned by anyone else gives EPERM.
 */
#include "platform/file_operations.hpp"

#include <cerrno>

#include "platform/file_below.hpp"
#include "platform/os_error.hpp"

namespace pairloom::platform {

FileOutcome remove_own_file_below(const std::filesystem::path& folder,
                                  const std::filesystem::path& relative) {
  const FileBelow file = FileBelow::reach(folder, relative);
  if (!file.status().ok()) return file.status();
  if (!file.owned_by_current_user()) return FileOutcome(FileErrorKind::other, EPERM);
  return file.remove();
}

}  // namespace pairloom::platform
