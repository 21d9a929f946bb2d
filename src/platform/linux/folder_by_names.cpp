#include "platform/linux/folder_by_names.hpp"

#include <fcntl.h>
#include <limits.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/os_error.hpp"

namespace pairloom::platform {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;

bool has_parent_part(std::string_view path) {
  for (std::size_t start = 0; start <= path.size();) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    if (path.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

// The whole way in one call, refusing a link at any step; ENOSYS where the system lacks it.
int open_without_links(int at, const char* relative, UniqueFd& opened) {
  struct open_how how {};
  how.flags = static_cast<std::uint64_t>(kFolderFlags);
  how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
  const long fd = ::syscall(SYS_openat2, at, relative, &how, sizeof how);
  if (fd < 0) return errno;
  opened = UniqueFd(static_cast<int>(fd));
  return 0;
}

// A path the system takes in one call is shorter than PATH_MAX; a longer one is opened in
// parts, each ending at a separator.
int open_in_parts(int at, std::string_view relative, UniqueFd& folder) {
  constexpr std::size_t kLongestPart = PATH_MAX - 1;
  UniqueFd reached;
  int from = at;
  while (!relative.empty()) {
    std::size_t cut = relative.size();
    if (cut > kLongestPart) {
      cut = relative.rfind('/', kLongestPart);
      // One name longer than the system allows: refused as the system would.
      if (cut == std::string_view::npos || cut == 0) return ENAMETOOLONG;
    }
    const std::string part(relative.substr(0, cut));
    UniqueFd next;
    if (const int error = open_without_links(from, part.c_str(), next)) return error;
    reached = std::move(next);
    from = reached.get();
    relative.remove_prefix(std::min(cut + 1, relative.size()));
  }
  folder = std::move(reached);
  return 0;
}

}  // namespace

int open_folder_by_names(int at, const std::filesystem::path& relative, UniqueFd& folder) {
  if (relative.is_absolute() || has_parent_part(relative.native())) return EINVAL;
  int error = open_without_links(at, relative.empty() ? "." : relative.c_str(), folder);
  if (error == ENAMETOOLONG && relative.native().size() >= PATH_MAX) {
    error = open_in_parts(at, relative.native(), folder);
  }
  if (error != ENOSYS) return error;

  folder = UniqueFd(::openat(at, ".", kFolderFlags));
  if (!folder.valid()) return errno;
  for (const auto& part : relative) {
    if (part.empty() || part == ".") continue;
    folder = UniqueFd(::openat(folder.get(), part.c_str(), kFolderFlags));
    if (!folder.valid()) return errno;
  }
  return 0;
}

Result<UniqueFd> open_folder_by_names(int at, const std::filesystem::path& relative) {
  UniqueFd folder;
  if (const int error = open_folder_by_names(at, relative, folder)) return os_failure(error);
  return folder;
}

}  // namespace pairloom::platform
