// The user's wastebasket: files moved there can be restored by the user.
#pragma once

#include <filesystem>

#include "platform/result.hpp"

namespace pairloom::platform {

// Moves one file to the trash without asking the user anything.
Result<void> move_to_trash(const std::filesystem::path& path);

}  // namespace pairloom::platform
