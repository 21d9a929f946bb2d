#include "platform/linux/folder_by_names.hpp"

#include <fcntl.h>

#include <cerrno>

#include "platform/os_error.hpp"

namespace pairloom::platform {

Result<UniqueFd> open_folder_by_names(int at, const std::filesystem::path& relative) {
  if (relative.is_absolute()) return os_failure(EINVAL);
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  UniqueFd folder(::openat(at, ".", kFlags));
  if (!folder.valid()) return os_failure(errno);
  for (const auto& part : relative) {
    if (part == "..") return os_failure(EINVAL);
    if (part.empty() || part == ".") continue;
    folder = UniqueFd(::openat(folder.get(), part.c_str(), kFlags));
    if (!folder.valid()) return os_failure(errno);
  }
  return folder;
}

Result<EntryInFolder> reach_entry_below(const std::filesystem::path& folder,
                                        const std::filesystem::path& relative) {
  std::filesystem::path name = relative.filename();
  if (name.empty() || name == "." || name == ".." || relative.is_absolute()) {
    return os_failure(EINVAL);
  }
  UniqueFd top(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY));
  if (!top.valid()) return os_failure(errno);
  auto parent = open_folder_by_names(top.get(), relative.parent_path());
  if (!parent) return Failure{std::move(parent).take_error()};
  return EntryInFolder{std::move(*parent), std::move(name)};
}

}  // namespace pairloom::platform
