// The program's ties to the file manager: the folder context-menu entry that starts the
// program on a folder, the folder it was started on, and revealing a file.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/result.hpp"

namespace pairloom {

// Writes the entry anew under the user's settings; the reply text, or the failure text of
// the first step that failed.
Result<std::string> setup_context_menu();

// The first argument after the program path when it names an existing folder (links
// followed) and is no option; exactly as passed. An argument that is not valid UTF-8 gives
// nullopt, since no reply text could name it.
std::optional<std::string> launch_dir(std::span<const std::string> arguments);

// Shows the file selected in the file manager without waiting for it.
Result<void> open_file_path(std::string_view path);

}  // namespace pairloom
