// Showing a file to the user in the system's file manager.
#pragma once

#include <filesystem>

#include "platform/result.hpp"

namespace pairloom::platform {

// Asks the file manager to show the file selected in its folder and returns at once, never
// waiting for the file manager. Fails only when nothing could be started.
Result<void> reveal_in_file_manager(const std::filesystem::path& path);

}  // namespace pairloom::platform
