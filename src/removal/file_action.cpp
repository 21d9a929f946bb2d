/*
 * Carries out one file action on a file reached below the scan's root, and cuts a scanned path
 * down to its part below that root.
 */
#include "removal/file_action.hpp"

#include "platform/path_text.hpp"

namespace pairloom {

platform::FileOutcome carry_out_file_action(FileAction action, const platform::FileBelow& file,
                                            const std::optional<std::string>& destination_folder) {
  switch (action) {
    case FileAction::trash:
      return file.move_to_trash();
    case FileAction::remove:
      return file.remove();
    case FileAction::move:
      if (destination_folder) return file.move_into(platform::path_from_text(*destination_folder));
      break;
  }
  // A move without a destination folder breaks out to here.
  return platform::FileOutcome(platform::FileErrorKind::other, "Nothing to do for the action move");
}

std::optional<std::string_view> path_below_root(std::string_view root, std::string_view path) {
  if (root.empty() || !path.starts_with(root)) return std::nullopt;
  path.remove_prefix(root.size());
  // Root "/a" with path "/a/b/c" gives "b/c", while "/ab/c" fails because no '/' follows. Root
  // "/a/" needs no separator check.
  if (!root.ends_with('/')) {
    if (!path.starts_with('/')) return std::nullopt;
    path.remove_prefix(1);
  }
  // The root itself is not below the root.
  if (path.empty()) return std::nullopt;
  return path;
}

}  // namespace pairloom
