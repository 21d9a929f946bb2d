#include "platform/linux/folder_by_names.hpp"

#include <fcntl.h>

#include <cerrno>

#include "platform/os_error.hpp"

namespace pairloom::platform {

int open_folder_by_names(int at, const std::filesystem::path& relative, UniqueFd& folder) {
  if (relative.is_absolute()) return EINVAL;
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  folder = UniqueFd(::openat(at, ".", kFlags));
  if (!folder.valid()) return errno;
  for (const auto& part : relative) {
    if (part == "..") return EINVAL;
    if (part.empty() || part == ".") continue;
    folder = UniqueFd(::openat(folder.get(), part.c_str(), kFlags));
    if (!folder.valid()) return errno;
  }
  return 0;
}

int reach_entry_below(const std::filesystem::path& folder, const std::filesystem::path& relative,
                      EntryInFolder& entry) {
  std::filesystem::path name = relative.filename();
  if (name.empty() || name == "." || name == ".." || relative.is_absolute()) return EINVAL;
  UniqueFd top(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
  if (!top.valid()) return errno;
  if (const int error = open_folder_by_names(top.get(), relative.parent_path(), entry.folder)) {
    return error;
  }
  entry.name = std::move(name);
  return 0;
}

Result<UniqueFd> open_folder_by_names(int at, const std::filesystem::path& relative) {
  UniqueFd folder;
  if (const int error = open_folder_by_names(at, relative, folder)) return os_failure(error);
  return folder;
}

}  // namespace pairloom::platform
