/*
 * Runs one action text on a reached file, and cuts a scan root off a path to give the part below
 * it.
 */
#include "commands/duplicate_actions.hpp"

#include "platform/path_text.hpp"

namespace pairloom {

platform::FileOutcome carry_out_duplicate_action(
    std::string_view action, const platform::FileBelow& file,
    const std::optional<std::string>& destination_folder) {
  if (action == "trash") return file.move_to_trash();
  if (action == "delete") return file.remove();
  if (action == "move" && destination_folder) {
    return file.move_into(platform::path_from_text(*destination_folder));
  }
  // An unknown action, or "move" with no folder, leaves the file alone and fails as other.
  return platform::FileOutcome(platform::FileErrorKind::other,
                               "Nothing to do for the action " + std::string(action));
}

std::optional<std::string_view> path_below_root(std::string_view root, std::string_view path) {
  if (root.empty() || !path.starts_with(root)) return std::nullopt;
  path.remove_prefix(root.size());
  // Without a trailing slash the root must be followed by one: root "/a" gives "b" for "/a/b", but
  // nullopt for "/ab" and for "/a" itself.
  if (!root.ends_with('/')) {
    if (!path.starts_with('/')) return std::nullopt;
    path.remove_prefix(1);
  }
  if (path.empty()) return std::nullopt;
  return path;
}

}  // namespace pairloom
