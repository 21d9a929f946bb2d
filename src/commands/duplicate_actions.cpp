#include "commands/duplicate_actions.hpp"

#include <string>
#include <system_error>

#include "platform/path_text.hpp"
#include "platform/trash.hpp"

namespace pairloom {
namespace {

namespace fs = std::filesystem;

// Moving a file into the folder that already holds it leaves it as it is.
bool already_in(const fs::path& file, const fs::path& folder) {
  std::error_code error;
  return fs::equivalent(file.parent_path().empty() ? fs::path(".") : file.parent_path(), folder,
                        error);
}

}  // namespace

fs::path numbered_name(const fs::path& name, unsigned number) {
  if (number < 2) return name;
  fs::path numbered = name.stem();
  numbered += " (" + std::to_string(number) + ")";
  numbered += name.extension();
  return numbered;
}

platform::FileOutcome move_into_folder(const fs::path& file, const fs::path& folder,
                                       RenameOperation rename) {
  const fs::path name = file.filename();
  if (already_in(file, folder)) return {};
  for (unsigned number = 1;; ++number) {
    const fs::path target = folder / numbered_name(name, number);
    const auto renamed = rename(file, target);
    if (renamed.ok()) return renamed;
    if (renamed.kind() == platform::FileErrorKind::name_taken) continue;

    const auto copied = platform::copy_to_new_file(file, target);
    if (copied.kind() == platform::FileErrorKind::name_taken) continue;
    if (!copied.ok()) return copied;
    auto removed = platform::remove_file(file);
    if (!removed.ok()) {
      // The source stays, so the copy goes: the move did not happen.
      (void)platform::remove_file(target);
    }
    return removed;
  }
}

bool carry_out_duplicate_action(std::string_view action, const fs::path& file,
                                const std::optional<std::string>& destination_folder) {
  if (action == "trash") return platform::move_to_trash(file).ok();
  if (action == "delete") return platform::remove_file(file).ok();
  if (action == "move") {
    const fs::path name = file.filename();
    if (!destination_folder || name.empty() || name == "." || name == "..") return false;
    return move_into_folder(file, platform::path_from_text(*destination_folder)).ok();
  }
  return false;
}

}  // namespace pairloom
